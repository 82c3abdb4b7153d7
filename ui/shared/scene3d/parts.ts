// An object drawn as an assembly of parts: plain solids placed, turned,
// coloured and copied as its scene describes, some turning by themselves.

import * as THREE from 'three'
import { RoundedBoxGeometry } from 'three/examples/jsm/geometries/RoundedBoxGeometry.js'
import type { ObjectPart } from '../scene'
import { isObject, numberOf, numbersOf } from '../sceneValues'
import type { Moving } from './figures'
import { PALETTE } from './plan'

export const MAX_PARTS = 40
export const MAX_COPIES = 36

type V3 = [number, number, number]

const sizeOf = (v: unknown): V3 =>
  Array.isArray(v) ? (numbersOf(v, 3, 0.4, 0.01, 3) as V3) : ([0, 0, 0].map(() => numberOf(v, 0.4, 0.01, 3)) as V3)

const points = (v: unknown, min: number): number[][] | undefined => {
  const list = Array.isArray(v) ? v.filter(Array.isArray).map((p: unknown[]) => p.map((n) => numberOf(n, 0, -3, 3))) : []
  return list.length >= min ? list : undefined
}

function gearShape(r: number, teeth = 16): THREE.Shape {
  const shape = new THREE.Shape()
  const steps = teeth * 4
  for (let i = 0; i <= steps; i++) {
    const a = (i / steps) * Math.PI * 2
    const rr = i % 4 === 0 ? r : r * 0.84
    if (i === 0) shape.moveTo(Math.cos(a) * rr, Math.sin(a) * rr)
    else shape.lineTo(Math.cos(a) * rr, Math.sin(a) * rr)
  }
  const hole = new THREE.Path()
  hole.absarc(0, 0, r * 0.2, 0, Math.PI * 2, true)
  shape.holes.push(hole)
  return shape
}

export function partGeometry(part: ObjectPart): THREE.BufferGeometry {
  const [x, y, z] = sizeOf(part.size)
  switch (part.shape) {
    case 'sphere':
      return new THREE.SphereGeometry(0.5, 32, 20).scale(x, y, z)
    case 'cylinder':
      return new THREE.CylinderGeometry(x / 2, x / 2, y, 32)
    case 'cone':
      return new THREE.ConeGeometry(x / 2, y, 32)
    case 'pyramid':
      return new THREE.ConeGeometry(x / 2, y, 4)
    case 'torus':
      return new THREE.TorusGeometry(Math.max(0.01, (x - y) / 2), Math.max(0.005, y / 2), 16, 64)
    case 'capsule':
      return new THREE.CapsuleGeometry(x / 2, Math.max(0.01, y - x), 8, 16)
    case 'disc':
      return new THREE.CylinderGeometry(x / 2, x / 2, Math.min(y, 0.05), 48)
    case 'ring':
      return new THREE.TorusGeometry(x / 2, Math.max(0.005, y / 8), 12, 64)
    case 'tube':
      return new THREE.CylinderGeometry(x / 2, x / 2, y, 32, 1, true)
    case 'blade':
      return new THREE.SphereGeometry(0.5, 24, 12).scale(x, y, Math.min(z, 0.08))
    case 'lathe': {
      const profile = points(part.profile, 2)
      if (profile) return new THREE.LatheGeometry(profile.map(([r, h]) => new THREE.Vector2(Math.max(0, r), h)), 48)
      break
    }
    case 'rounded-box':
      return new RoundedBoxGeometry(x, y, z, 5, 0.14 * Math.min(x, y, z))
    case 'wedge': {
      const s = new THREE.Shape([new THREE.Vector2(-x / 2, -y / 2), new THREE.Vector2(x / 2, -y / 2), new THREE.Vector2(-x / 2, y / 2)])
      return new THREE.ExtrudeGeometry(s, { depth: z, bevelEnabled: false }).translate(0, 0, -z / 2)
    }
    case 'extrude': {
      const outline = points(part.outline, 3)
      if (!outline) break
      const s = new THREE.Shape(outline.map(([a, b]) => new THREE.Vector2(a, b)))
      return new THREE.ExtrudeGeometry(s, { depth: z, bevelEnabled: false }).translate(0, 0, -z / 2)
    }
    case 'pipe': {
      const path = points(part.path, 2)
      if (!path) break
      const curve = new THREE.CatmullRomCurve3(path.map(([a, b, c]) => new THREE.Vector3(a, b, c ?? 0)))
      return new THREE.TubeGeometry(curve, Math.max(24, 16 * path.length), x / 2, 20)
    }
    case 'gear': {
      const teeth = numberOf(part.teeth, 16, 4, 64)
      return new THREE.ExtrudeGeometry(gearShape(x / 2, Math.round(teeth)), { depth: y, bevelEnabled: false }).rotateX(Math.PI / 2).translate(0, y / 2, 0)
    }
    case 'spring': {
      const coils = numberOf(part.coils, 8, 1, 40)
      const pts: THREE.Vector3[] = []
      const n = Math.round(coils * 32)
      for (let i = 0; i <= n; i++) {
        const a = (i / 32) * Math.PI * 2
        pts.push(new THREE.Vector3(Math.cos(a) * (x / 2), (i / n - 0.5) * y, Math.sin(a) * (x / 2)))
      }
      return new THREE.TubeGeometry(new THREE.CatmullRomCurve3(pts), Math.round(coils * 48), Math.max(0.01, z / 2), 8)
    }
  }
  return new THREE.BoxGeometry(x, y, z)
}

function partColour(part: ObjectPart, objectColour: string): THREE.Color {
  const c = typeof part.c === 'string' ? part.c : ''
  if (c in PALETTE) return new THREE.Color(PALETTE[c])
  if (/^#[0-9a-f]{6}$/i.test(c)) return new THREE.Color(c)
  return new THREE.Color(objectColour)
}

function partMaterial(part: ObjectPart, colour: THREE.Color): THREE.MeshPhysicalMaterial {
  const m = new THREE.MeshPhysicalMaterial({
    color: colour,
    roughness: part.metal ? 0.25 : 0.42,
    metalness: part.metal ? 0.9 : 0.08,
    side: ['lathe', 'tube', 'pipe'].includes(part.shape) ? THREE.DoubleSide : THREE.FrontSide,
  })
  m.emissive = colour.clone()
  m.emissiveIntensity = part.glow ? 1.1 : 0
  if (part.glow) m.userData.glow = 1.1
  const opacity = typeof part.opacity === 'number' ? part.opacity : 1
  if (opacity < 1) Object.assign(m, { transparent: true, opacity, depthWrite: false })
  return m
}

const clampPos = (v: unknown): V3 => numbersOf(v, 3, 0, -1.5, 1.5) as V3
const AXES = { x: new THREE.Vector3(1, 0, 0), y: new THREE.Vector3(0, 1, 0), z: new THREE.Vector3(0, 0, 1) }
type AxisName = keyof typeof AXES
const axisOf = (v: unknown): AxisName => (v === 'x' || v === 'z' ? v : 'y')

// Where copy n sits and how it is turned.
export function copyPlacements(part: ObjectPart): { pos: THREE.Vector3; turn: THREE.Quaternion }[] {
  const base = new THREE.Vector3(...clampPos(part.pos))
  const repeat = isObject(part.repeat) ? part.repeat : null
  const count = repeat ? Math.round(numberOf(repeat.count, 1, 1, MAX_COPIES)) : 1
  const out = []
  for (let n = 0; n < count; n++) {
    if (!repeat || count === 1) {
      out.push({ pos: base.clone(), turn: new THREE.Quaternion() })
      continue
    }
    if (Array.isArray(repeat.step)) {
      const step = new THREE.Vector3(...(numbersOf(repeat.step, 3, 0, -3, 3) as V3))
      out.push({ pos: base.clone().addScaledVector(step, n), turn: new THREE.Quaternion() })
      continue
    }
    const axis = axisOf(repeat.axis)
    const centre = new THREE.Vector3(...(numbersOf(repeat.center, 3, 0, -3, 3) as V3))
    const turn = new THREE.Quaternion().setFromAxisAngle(AXES[axis], (n / count) * Math.PI * 2)
    out.push({ pos: base.clone().sub(centre).applyQuaternion(turn).add(centre), turn })
  }
  return out
}

export function buildAssembly(parts: ObjectPart[], objectColour: string): { group: THREE.Group; moving: Moving[] } {
  const group = new THREE.Group()
  const moving: Moving[] = []
  for (const part of parts.slice(0, MAX_PARTS)) {
    const geometry = partGeometry(part)
    const material = partMaterial(part, partColour(part, objectColour))
    const rot = numbersOf(part.rot, 3, 0, -720, 720).map((d) => (d * Math.PI) / 180) as V3
    const placements = copyPlacements(part)
    for (const { pos, turn } of placements) {
      const mesh = new THREE.Mesh(geometry, material)
      mesh.position.copy(pos)
      mesh.quaternion.copy(turn).multiply(new THREE.Quaternion().setFromEuler(new THREE.Euler(...rot)))
      mesh.castShadow = !material.transparent
      mesh.receiveShadow = true
      group.add(mesh)
      if (placements.length === 1 && typeof part.spin === 'string') {
        moving.push({ node: mesh, axis: axisOf(part.spin), speed: numberOf(part.speed, 4, -30, 30) })
      }
    }
  }
  return { group, moving }
}
