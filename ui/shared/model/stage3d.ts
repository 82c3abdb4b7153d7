// What every 3D view starts from: the WebGL renderer as the pages set it up,
// the room reflections, and the quality the user chose.

import * as THREE from 'three'
import { RoomEnvironment } from 'three/examples/jsm/environments/RoomEnvironment.js'
import { readKey } from '../bridge/storage'

// "basic" only when asked for; anything else is "pro".
export const quality = (): 'basic' | 'pro' => (readKey('qev.3d') === 'basic' ? 'basic' : 'pro')

// Throws when the page has no WebGL.
export function stageRenderer(canvas: HTMLCanvasElement, alpha: boolean, transparent: boolean): THREE.WebGLRenderer {
  const renderer = new THREE.WebGLRenderer({ canvas, antialias: true, alpha })
  renderer.setPixelRatio(Math.min(2, window.devicePixelRatio || 1))
  renderer.outputColorSpace = THREE.SRGBColorSpace
  renderer.toneMapping = THREE.NeutralToneMapping
  renderer.toneMappingExposure = 1
  renderer.shadowMap.enabled = true
  renderer.shadowMap.type = THREE.PCFSoftShadowMap
  if (transparent) renderer.setClearColor(0x000000, 0)
  return renderer
}

// Reflections of a softly lit room; the caller disposes of the returned
// target with its world.
export function roomReflections(renderer: THREE.WebGLRenderer, scene: THREE.Scene): THREE.WebGLRenderTarget {
  const pmrem = new THREE.PMREMGenerator(renderer)
  const room = new RoomEnvironment()
  const target = pmrem.fromScene(room, 0.04)
  room.dispose()
  pmrem.dispose()
  scene.environment = target.texture
  scene.environmentIntensity = 0.9
  return target
}
