// A described model turned into meshes: one mesh per part, or one instanced
// mesh holding all copies of a repeated part, each copy with its own resting
// place and the way it travels when the model is pulled apart.

import * as THREE from 'three'
import type { JsonObject } from '../scene/sceneValues'
import { partGeometry } from './geometry'
import { presetMaterial } from './materials'

export interface BuiltPart {
  part: JsonObject
  meshes: THREE.Object3D[]
  materials: THREE.Material[]
  base: THREE.Vector3[]
  explode: THREE.Vector3[]
  orientations: THREE.Quaternion[]
  anchor: THREE.Vector3
  instanced: boolean
  applied: number // the explode amount last applied
}

export interface BuiltModel {
  group: THREE.Group
  parts: BuiltPart[]
}

const DOUBLE_SIDED = new Set(['lathe', 'tube', 'pipe'])
const AXES: Record<string, THREE.Vector3> = { x: new THREE.Vector3(1, 0, 0), y: new THREE.Vector3(0, 1, 0), z: new THREE.Vector3(0, 0, 1) }

const vec = (v: unknown): THREE.Vector3 => {
  const l = Array.isArray(v) ? v : []
  const n = (i: number) => (typeof l[i] === 'number' && Number.isFinite(l[i]) ? (l[i] as number) : 0)
  return new THREE.Vector3(n(0), n(1), n(2))
}

function rotationOf(part: JsonObject): THREE.Quaternion {
  const r = vec(part.rot).multiplyScalar(Math.PI / 180)
  return new THREE.Quaternion().setFromEuler(new THREE.Euler(r.x, r.y, r.z, 'XYZ'))
}

interface Copy {
  position: THREE.Vector3
  orientation: THREE.Quaternion
  explode: THREE.Vector3
}

function radialCentre(axis: string, pos: THREE.Vector3, centre: unknown): THREE.Vector3 {
  if (Array.isArray(centre)) return vec(centre)
  if (axis === 'z') return new THREE.Vector3(0, 0, pos.z)
  if (axis === 'x') return new THREE.Vector3(pos.x, 0, 0)
  return new THREE.Vector3(0, pos.y, 0)
}

// Every copy of a part: one, a ring about an axis, or a row.
export function partCopies(part: JsonObject): Copy[] {
  const pos = vec(part.pos)
  const rot = rotationOf(part)
  const explode = vec(part.explode)
  const repeat = part.repeat as JsonObject | undefined
  const count = repeat && typeof repeat.count === 'number' ? Math.min(48, Math.max(1, Math.round(repeat.count))) : 1
  if (count <= 1 || !repeat) return [{ position: pos, orientation: rot, explode }]
  const copies: Copy[] = []
  if (repeat.radial === true) {
    const axis = typeof repeat.axis === 'string' && AXES[repeat.axis] ? repeat.axis : 'y'
    const centre = radialCentre(axis, pos, repeat.center)
    for (let n = 0; n < count; n++) {
      const turn = new THREE.Quaternion().setFromAxisAngle(AXES[axis], (n / count) * Math.PI * 2)
      copies.push({
        position: pos.clone().sub(centre).applyQuaternion(turn).add(centre),
        orientation: turn.clone().multiply(rot),
        explode: explode.clone().applyQuaternion(turn),
      })
    }
  } else {
    const step = vec(repeat.step)
    for (let n = 0; n < count; n++)
      copies.push({ position: pos.clone().addScaledVector(step, n), orientation: rot.clone(), explode: explode.clone() })
  }
  return copies
}

// The top centre of everything the part draws, in model space.
function topCentre(geometry: THREE.BufferGeometry, copies: Copy[]): THREE.Vector3 {
  geometry.computeBoundingBox()
  const box = new THREE.Box3()
  const m = new THREE.Matrix4()
  const one = new THREE.Vector3(1, 1, 1)
  for (const c of copies) box.union(geometry.boundingBox!.clone().applyMatrix4(m.compose(c.position, c.orientation, one)))
  const centre = box.getCenter(new THREE.Vector3())
  return new THREE.Vector3(centre.x, box.max.y, centre.z)
}

function meshFor(geometry: THREE.BufferGeometry, material: THREE.Material, copies: Copy[]): THREE.Mesh {
  if (copies.length === 1) {
    const mesh = new THREE.Mesh(geometry, material)
    mesh.position.copy(copies[0].position)
    mesh.quaternion.copy(copies[0].orientation)
    return mesh
  }
  return new THREE.InstancedMesh(geometry, material, copies.length)
}

function buildPart(part: JsonObject): BuiltPart | null {
  let geometry: THREE.BufferGeometry
  try {
    geometry = partGeometry(part)
  } catch {
    return null
  }
  const material = presetMaterial(
    typeof part.material === 'string' ? part.material : 'plastic',
    part.color as string | undefined,
    partSide(part),
  )
  return placePart(part, geometry, material)
}

// Lathes, tubes and pipes show their inside.
export function partSide(part: JsonObject): THREE.Side {
  return DOUBLE_SIDED.has(part.shape as string) ? THREE.DoubleSide : THREE.FrontSide
}

// The part drawn with a geometry and a material made for it alone, every
// copy at its resting place.
export function placePart(part: JsonObject, geometry: THREE.BufferGeometry, material: THREE.Material): BuiltPart {
  const copies = partCopies(part)
  const mesh = meshFor(geometry, material, copies)
  const clear = material.userData.clear === true
  mesh.castShadow = !clear
  mesh.receiveShadow = !clear
  // See-through parts are drawn after the solid ones they show.
  if (clear) mesh.renderOrder = 1
  mesh.userData.partId = part.id
  const built: BuiltPart = {
    part,
    meshes: [mesh],
    materials: [material],
    base: copies.map((c) => c.position),
    explode: copies.map((c) => c.explode),
    orientations: copies.map((c) => c.orientation),
    anchor: topCentre(geometry, copies),
    instanced: copies.length > 1,
    applied: Number.NaN,
  }
  applyExplode(built, 0)
  return built
}

const scratch = new THREE.Matrix4()
const one = new THREE.Vector3(1, 1, 1)

// Moves every copy to its resting place plus `amount` of its explode offset.
export function applyExplode(built: BuiltPart, amount: number): void {
  if (built.applied === amount) return
  built.applied = amount
  const at = (i: number) => built.base[i].clone().addScaledVector(built.explode[i], amount)
  const mesh = built.meshes[0]
  if (built.instanced && mesh instanceof THREE.InstancedMesh) {
    for (let i = 0; i < built.base.length; i++) mesh.setMatrixAt(i, scratch.compose(at(i), built.orientations[i], one))
    mesh.instanceMatrix.needsUpdate = true
    mesh.computeBoundingSphere()
    mesh.computeBoundingBox()
  } else {
    for (const m of built.meshes) m.position.copy(at(0))
  }
}

// The parts of a model written out part by part; a part whose shape cannot
// be made is left out.
export function buildPartModel(model: { parts: JsonObject[] }): BuiltModel {
  const group = new THREE.Group()
  const parts: BuiltPart[] = []
  for (const part of model.parts) {
    const built = buildPart(part)
    if (!built) continue
    parts.push(built)
    built.meshes.forEach((m) => group.add(m))
  }
  return { group, parts }
}

// Frees what a model's parts hold on the graphics card.
export function disposeParts(parts: BuiltPart[]): void {
  for (const p of parts) {
    p.materials.forEach((m) => m.dispose())
    for (const root of p.meshes) {
      root.traverse((o) => {
        if (o instanceof THREE.Mesh || o instanceof THREE.LineSegments) o.geometry.dispose()
      })
    }
  }
}
