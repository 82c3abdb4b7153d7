// An object drawn as an assembly of parts: the part-model builder's shapes,
// presets and copies, read with the smaller sizes and ranges of a scene, a
// few solids of the scene's own, and some parts turning by themselves.

import * as THREE from 'three'
import { partGeometry } from '../model/geometry'
import { partSide, placePart } from '../model/build'
import { presetMaterial } from '../model/materials'
import { PRESETS, isPreset } from '../model/presets'
import type { ObjectPart } from '../scene/scene'
import { type JsonObject, isObject, numberOf, numbersOf } from '../scene/sceneValues'
import type { Moving } from './figures'
import { paletteColour } from './plan'

export const MAX_PARTS = 40
export const MAX_COPIES = 36

type V3 = [number, number, number]

const sizeOf = (v: unknown): V3 =>
  Array.isArray(v) ? (numbersOf(v, 3, 0.4, 0.01, 3) as V3) : ([0, 0, 0].map(() => numberOf(v, 0.4, 0.01, 3)) as V3)

const pointsOf = (v: unknown, width: number, max: number): number[][] | undefined =>
  Array.isArray(v)
    ? v
        .filter(Array.isArray)
        .slice(0, max)
        .map((p) => numbersOf(p, width, 0, -3, 3))
    : undefined

const axisOf = (v: unknown): 'x' | 'y' | 'z' => (v === 'x' || v === 'z' ? v : 'y')

// Copies turn about the object's centre unless the part names another
// point, and without a "step" a repeat is a ring.
function repeatOf(v: unknown): JsonObject | undefined {
  if (!isObject(v)) return undefined
  const count = Math.round(numberOf(v.count, 1, 1, MAX_COPIES))
  if (Array.isArray(v.step) && v.radial !== true) return { count, step: numbersOf(v.step, 3, 0, -3, 3) }
  return { count, radial: true, axis: axisOf(v.axis), center: numbersOf(v.center, 3, 0, -3, 3) }
}

// The part in the builder's terms, every number kept within the scene's ranges.
export function modelPartOf(part: ObjectPart, index: number): JsonObject {
  const out: JsonObject = {
    id: `part${index}`,
    shape: part.shape,
    size: sizeOf(part.size),
    pos: numbersOf(part.pos, 3, 0, -1.5, 1.5),
    rot: numbersOf(part.rot, 3, 0, -720, 720),
    teeth: Math.round(numberOf(part.teeth, 16, 4, 64)),
    coils: numberOf(part.coils, 8, 1, 40),
  }
  const profile = pointsOf(part.profile, 2, 32)
  if (profile) out.profile = profile.map(([r, h]) => [Math.max(0, r), h])
  if (part.thickness !== undefined) out.thickness = numberOf(part.thickness, 0, 0, 1)
  if (part.inner !== undefined) out.inner = numberOf(part.inner, 0, 0.01, 3)
  const outline = pointsOf(part.outline, 2, 32)
  if (outline) out.outline = outline
  const path = pointsOf(part.path, 3, 16)
  if (path) out.path = path
  const repeat = repeatOf(part.repeat)
  if (repeat) out.repeat = repeat
  return out
}

const BUILDER_SHAPES = new Set([
  'lathe',
  'cylinder',
  'cone',
  'sphere',
  'torus',
  'capsule',
  'rounded-box',
  'wedge',
  'extrude',
  'pipe',
  'gear',
  'spring',
])

// The part-model builder's shapes, then the solids only scenes draw, and a
// plain box for any other name; nothing when a shape cannot be made from
// what the part holds.
function geometryOf(part: JsonObject): THREE.BufferGeometry | undefined {
  const [x, y, z] = part.size as V3
  if (BUILDER_SHAPES.has(part.shape as string)) {
    try {
      return partGeometry(part)
    } catch {
      return undefined
    }
  }
  switch (part.shape) {
    case 'pyramid':
      return new THREE.ConeGeometry(x / 2, y, 4)
    case 'disc':
      return new THREE.CylinderGeometry(x / 2, x / 2, Math.min(y, 0.05), 48)
    case 'ring':
      return new THREE.TorusGeometry(x / 2, Math.max(0.005, y / 8), 12, 64)
    case 'tube':
      return new THREE.CylinderGeometry(x / 2, x / 2, y, 32, 1, true)
    case 'blade':
      return new THREE.SphereGeometry(0.5, 24, 12).scale(x, y, Math.min(z, 0.08))
  }
  return new THREE.BoxGeometry(x, y, z)
}

function ownColour(part: ObjectPart): string | undefined {
  const c = typeof part.c === 'string' ? part.c : ''
  return paletteColour(c) ?? (/^#[0-9a-f]{6}$/i.test(c) ? c : undefined)
}

const opacityOf = (part: ObjectPart) => (typeof part.opacity === 'number' ? part.opacity : 1)

// The plain scene surface, or the named preset; a preset with a colour of
// its own (gold, copper) keeps it unless the part gives one.
function surface(part: ObjectPart, objectColour: string, side: THREE.Side): THREE.MeshPhysicalMaterial {
  const opacity = opacityOf(part)
  if (isPreset(part.material)) {
    const colour = ownColour(part) ?? (PRESETS[part.material].base ? undefined : objectColour)
    return presetMaterial(part.material, colour, side, opacity)
  }
  const m = new THREE.MeshPhysicalMaterial({
    color: new THREE.Color(ownColour(part) ?? objectColour),
    roughness: part.metal ? 0.25 : 0.42,
    metalness: part.metal ? 0.9 : 0.08,
    clearcoat: 0.25,
    clearcoatRoughness: 0.35,
    side,
  })
  if (opacity < 1) Object.assign(m, { transparent: true, opacity, depthWrite: false })
  return m
}

// Focus lights a part in its own colour, so every surface carries it as
// emissive; a part's own glow is the level focus falls back to.
export function partMaterial(part: ObjectPart, objectColour: string, side: THREE.Side = THREE.FrontSide): THREE.MeshPhysicalMaterial {
  const m = surface(part, objectColour, side)
  const glow = part.glow ? 1.1 : isPreset(part.material) ? (PRESETS[part.material].glow ?? 0) : 0
  m.emissive = m.color.clone()
  m.emissiveIntensity = glow
  if (glow > 0) m.userData.glow = glow
  if (opacityOf(part) < 1) m.userData.clear = true
  return m
}

export function buildAssembly(parts: ObjectPart[], objectColour: string): { group: THREE.Group; moving: Moving[] } {
  const group = new THREE.Group()
  const moving: Moving[] = []
  parts.slice(0, MAX_PARTS).forEach((raw, index) => {
    const part = modelPartOf(raw, index)
    const geometry = geometryOf(part)
    if (!geometry) return
    const built = placePart(part, geometry, partMaterial(raw, objectColour, partSide(part)))
    const mesh = built.meshes[0]
    group.add(mesh)
    if (!built.instanced && typeof raw.spin === 'string') {
      moving.push({ node: mesh, axis: axisOf(raw.spin), speed: numberOf(raw.speed, 4, -30, 30) })
    }
  })
  return { group, moving }
}
