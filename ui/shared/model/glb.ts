// A ready model file (GLB) turned into the same parts a described model has:
// each named node a part that can be labelled, focused, hidden and pulled apart.

import * as THREE from 'three'
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js'
import type { JsonObject } from '../scene/sceneValues'
import { assetBase, assetUrl } from './assets'
import { throughProgram } from '../bridge/serverFiles'
import type { BuiltModel, BuiltPart } from './build'

const MAX_PARTS = 120
const files = new Map<string, Promise<THREE.Object3D>>()

// One load per address; a failed one is forgotten so it can be tried again.
function loadFile(url: string): Promise<THREE.Object3D> {
  let pending = files.get(url)
  if (!pending) {
    pending = new GLTFLoader().loadAsync(throughProgram(url, assetBase())).then((gltf) => gltf.scene)
    pending.catch(() => files.delete(url))
    files.set(url, pending)
  }
  return pending
}

// "left_blade.001" → "Left blade", "gear-2" → "Gear".
export function glbNodeLabel(name: string): string {
  const words = name
    .replace(/[_.-]+/g, ' ')
    .replace(/\s*\d+\s*$/, '')
    .trim()
  return words.charAt(0).toUpperCase() + words.slice(1)
}

function containsMesh(node: THREE.Object3D): boolean {
  let found = false
  node.traverse((o) => {
    if ((o as THREE.Mesh).isMesh) found = true
  })
  return found
}

// The node whose children are the parts: single wrappers are stepped through.
function partsRoot(scene: THREE.Object3D): THREE.Object3D {
  let root = scene
  while (root.children.length === 1 && !(root.children[0] as THREE.Mesh).isMesh && root.children[0].children.length > 0)
    root = root.children[0]
  return root
}

// A deep copy whose meshes own their geometries and materials.
function ownCopy(scene: THREE.Object3D): THREE.Object3D {
  const copy = scene.clone(true)
  copy.traverse((o) => {
    const mesh = o as THREE.Mesh
    if (!mesh.isMesh) return
    mesh.geometry = mesh.geometry.clone()
    const own = (m: THREE.Material) => {
      const c = m.clone() as THREE.MeshStandardMaterial
      if (!c.emissive) (c as THREE.MeshStandardMaterial).emissive = new THREE.Color(0)
      return c
    }
    mesh.material = Array.isArray(mesh.material) ? mesh.material.map(own) : own(mesh.material)
    mesh.castShadow = mesh.receiveShadow = true
  })
  return copy
}

function materialsOf(node: THREE.Object3D): THREE.Material[] {
  const out: THREE.Material[] = []
  node.traverse((o) => {
    const m = (o as THREE.Mesh).material
    if (m) out.push(...(Array.isArray(m) ? m : [m]))
  })
  return out
}

// Parts near the middle travel further; a part at the very centre goes up.
export function outwardOffset(modelCentre: THREE.Vector3, halfDiagonal: number, nodeCentre: THREE.Vector3): THREE.Vector3 {
  const away = nodeCentre.clone().sub(modelCentre)
  const distance = away.length()
  if (distance < 1e-6 || halfDiagonal <= 0) return new THREE.Vector3(0, halfDiagonal / 2, 0)
  const length = halfDiagonal * (0.35 + 0.4 * (1 - Math.min(1, distance / halfDiagonal)))
  return away.normalize().multiplyScalar(length)
}

// The offset in the node's parent space, where its position lives.
function explodeOf(node: THREE.Object3D, matched: JsonObject | undefined, modelBox: THREE.Box3): THREE.Vector3 {
  const given = matched && Array.isArray(matched.explode) ? (matched.explode as number[]) : null
  if (given && given.some((v) => v !== 0)) return new THREE.Vector3(given[0] ?? 0, given[1] ?? 0, given[2] ?? 0)
  const centre = modelBox.getCenter(new THREE.Vector3())
  const half = modelBox.getSize(new THREE.Vector3()).length() / 2
  const nodeCentre = new THREE.Box3().setFromObject(node).getCenter(new THREE.Vector3())
  const worldEnd = nodeCentre.clone().add(outwardOffset(centre, half, nodeCentre))
  const parent = node.parent!
  return parent.worldToLocal(worldEnd).sub(parent.worldToLocal(nodeCentre.clone()))
}

// The name as the file wrote it: the loader's own name has '.' and other
// characters taken out, which would lose "bolt.001" and its match.
const nodeName = (node: THREE.Object3D, index: number): string => (node.userData.name as string | undefined) || node.name || `part${index}`

function glbPart(node: THREE.Object3D, index: number, matched: JsonObject | undefined, modelBox: THREE.Box3): BuiltPart {
  const id = nodeName(node, index)
  const text = (v: unknown) => (typeof v === 'string' ? v : '')
  const part: JsonObject = {
    id,
    label: text(matched?.label) || glbNodeLabel(id),
    group: text(matched?.group),
    info: text(matched?.info),
    material: 'glb',
  }
  node.traverse((o) => {
    o.userData.partId = id
  })
  const box = new THREE.Box3().setFromObject(node)
  const top = new THREE.Vector3((box.min.x + box.max.x) / 2, box.max.y, (box.min.z + box.max.z) / 2)
  return {
    part,
    meshes: [node],
    materials: materialsOf(node),
    base: [node.position.clone()],
    explode: [explodeOf(node, matched, modelBox)],
    orientations: [node.quaternion.clone()],
    anchor: node.parent!.worldToLocal(top),
    instanced: false,
    applied: 0,
  }
}

// The file's parts, labelled from the model's own part list where it names them.
export async function loadGlbParts(model: { glb?: unknown; parts: JsonObject[] }): Promise<BuiltModel> {
  const url = typeof model.glb === 'string' ? assetUrl(model.glb) : null
  if (!url) throw new Error('This model file is not on the server.')
  const scene = ownCopy(await loadFile(url))
  const group = new THREE.Group()
  group.add(scene)
  group.updateMatrixWorld(true)
  const root = partsRoot(scene)
  const byId = new Map(model.parts.map((p) => [p.id as string, p]))
  const modelBox = new THREE.Box3().setFromObject(root)
  const parts = root.children
    .filter(containsMesh)
    .slice(0, MAX_PARTS)
    .map((node, i) => glbPart(node, i, byId.get(nodeName(node, i)), modelBox))
  return { group, parts }
}
