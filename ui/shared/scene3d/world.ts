// The 3D world every scene is drawn in: renderer, label layer, camera and
// controls, lights, floor, reflections and (in "pro" quality) a light bloom.

import * as THREE from 'three'
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js'
import { EffectComposer } from 'three/examples/jsm/postprocessing/EffectComposer.js'
import { OutputPass } from 'three/examples/jsm/postprocessing/OutputPass.js'
import { RenderPass } from 'three/examples/jsm/postprocessing/RenderPass.js'
import { UnrealBloomPass } from 'three/examples/jsm/postprocessing/UnrealBloomPass.js'
import { CSS2DRenderer } from 'three/examples/jsm/renderers/CSS2DRenderer.js'
import { quality, roomReflections, stageRenderer } from '../model/stage3d'

export interface World {
  renderer: THREE.WebGLRenderer
  labels: CSS2DRenderer
  scene: THREE.Scene
  camera: THREE.PerspectiveCamera
  controls: OrbitControls
  composer: EffectComposer | null
  draw(): void
  resize(width: number, height: number): void
  dropBloom(): void
  dispose(): void
}

function light(scene: THREE.Scene): void {
  scene.add(new THREE.HemisphereLight('#EEF2FF', '#1A1D2E', 0.35))
  const key = new THREE.DirectionalLight('#ffffff', 2.3)
  key.position.set(5, 9, 6)
  key.castShadow = true
  key.shadow.mapSize.set(2048, 2048)
  key.shadow.bias = -0.0004
  key.shadow.normalBias = 0.02
  Object.assign(key.shadow.camera, { left: -10, right: 10, top: 10, bottom: -10 })
  scene.add(key)
  const fill = new THREE.DirectionalLight('#DFE8FF', 0.5)
  fill.position.set(-6, 3, 4)
  const rim = new THREE.DirectionalLight('#C9D6FF', 0.9)
  rim.position.set(-4, 5, -7)
  scene.add(fill, rim)
}

function ground(scene: THREE.Scene): void {
  scene.fog = new THREE.Fog('#0B0E1A', 18, 40)
  const floor = new THREE.Mesh(new THREE.CircleGeometry(14, 64), new THREE.MeshStandardMaterial({ color: '#0F1224', roughness: 0.9 }))
  floor.rotation.x = -Math.PI / 2
  floor.position.y = -1.6
  floor.receiveShadow = true
  const grid = new THREE.GridHelper(28, 28, '#2F3858', '#1E2440')
  grid.position.y = -1.59
  const gm = grid.material as THREE.Material
  gm.transparent = true
  gm.opacity = 0.22
  scene.add(floor, grid)
}

// Throws when the page has no WebGL.
export function createWorld(canvas: HTMLCanvasElement, layer: HTMLElement, transparent: boolean): World {
  const renderer = stageRenderer(canvas, true, transparent)

  const labels = new CSS2DRenderer()
  labels.domElement.classList.add('s3-labels')
  layer.appendChild(labels.domElement)

  const scene = new THREE.Scene()
  const env = roomReflections(renderer, scene)
  light(scene)
  if (!transparent) ground(scene)

  const camera = new THREE.PerspectiveCamera(38, 1, 0.1, 100)
  camera.position.set(0, 4.5, 14)
  const controls = new OrbitControls(camera, labels.domElement)
  Object.assign(controls, { enableDamping: true, dampingFactor: 0.08, minDistance: 4, maxDistance: 30, maxPolarAngle: 0.49 * Math.PI })

  let composer: EffectComposer | null = null
  if (quality() === 'pro' && !transparent) {
    composer = new EffectComposer(renderer)
    composer.addPass(new RenderPass(scene, camera))
    composer.addPass(new UnrealBloomPass(new THREE.Vector2(256, 256), 0.28, 0.5, 0.9))
    composer.addPass(new OutputPass())
  }

  const world: World = {
    renderer,
    labels,
    scene,
    camera,
    controls,
    composer,
    draw() {
      if (world.composer) world.composer.render()
      else renderer.render(scene, camera)
      labels.render(scene, camera)
    },
    resize(width, height) {
      const w = Math.max(1, width)
      const h = Math.max(1, height)
      renderer.setSize(w, h, false)
      labels.setSize(w, h)
      world.composer?.setSize(w, h)
      camera.aspect = w / h
      camera.updateProjectionMatrix()
    },
    dropBloom() {
      world.composer?.dispose()
      world.composer = null
    },
    dispose() {
      controls.dispose()
      world.dropBloom()
      env.dispose()
      renderer.dispose()
      renderer.forceContextLoss()
      labels.domElement.remove()
    },
  }
  return world
}
