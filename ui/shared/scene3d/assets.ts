// Figures replaced by GLB assets that the server's model index names.
// Only the configured server is asked, and only over https or loopback.

import * as THREE from 'three'
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js'
import { serverBase } from '../model/assets'
import { throughProgram } from '../bridge/serverFiles'
import { type AssetEntry, assetEntry, figureKey, indexEntries } from './plan'
import { parseOutsideJson } from '../bridge/boundedJson'

const LOAD_LIMIT_MS = 6000

export interface AssetIndex {
  entry(shape: string): AssetEntry | undefined
  load(shape: string): Promise<THREE.Object3D | undefined>
}

const NONE: AssetIndex = { entry: () => undefined, load: async () => undefined }

export async function loadAssetIndex(server: unknown, fetcher: typeof fetch = fetch): Promise<AssetIndex> {
  const base = serverBase(server)
  if (!base) return NONE
  let entries: Record<string, unknown>
  try {
    const reply = await fetcher(throughProgram(`${base}/models/index.json`, base), { cache: 'no-store' })
    if (!reply.ok) return NONE
    entries = indexEntries(parseOutsideJson(await reply.text()))
  } catch {
    return NONE
  }
  const loaded = new Map<string, Promise<THREE.Object3D | undefined>>()
  const entry = (shape: string) => assetEntry(entries[figureKey(shape)], base)
  return {
    entry,
    load(shape) {
      const key = figureKey(shape)
      const found = entry(key)
      if (!found) return Promise.resolve(undefined)
      if (!loaded.has(key)) loaded.set(key, fetchGlb(throughProgram(found.url, base)))
      return loaded.get(key)!.then((o) => (o ? fitted(o.clone(true), found.scale) : undefined))
    },
  }
}

function fetchGlb(url: string): Promise<THREE.Object3D | undefined> {
  const load = new GLTFLoader().loadAsync(url).then(
    (g) => g.scene as THREE.Object3D,
    () => undefined,
  )
  const late = new Promise<undefined>((resolve) => setTimeout(() => resolve(undefined), LOAD_LIMIT_MS))
  return Promise.race([load, late])
}

// Centred, its largest side the given scale.
function fitted(node: THREE.Object3D, scale: number): THREE.Object3D {
  const box = new THREE.Box3().setFromObject(node)
  const size = box.getSize(new THREE.Vector3())
  const largest = Math.max(size.x, size.y, size.z) || 1
  const centre = box.getCenter(new THREE.Vector3())
  const holder = new THREE.Group()
  node.position.sub(centre)
  holder.add(node)
  holder.scale.setScalar(scale / largest)
  return holder
}
