// The stage a model stands on: renderer, background, reflections, lights and
// the ground that catches its shadow.

import * as THREE from 'three'
import { roomReflections, stageRenderer } from './stage3d'

export interface World {
  renderer: THREE.WebGLRenderer
  scene: THREE.Scene
  key: THREE.DirectionalLight
  contact: THREE.Mesh
  dispose(): void
}

function canvasTexture(size: number, paint: (g: CanvasRenderingContext2D) => void): THREE.CanvasTexture {
  const c = document.createElement('canvas')
  c.width = c.height = size
  paint(c.getContext('2d')!)
  const t = new THREE.CanvasTexture(c)
  t.colorSpace = THREE.SRGBColorSpace
  return t
}

function radial(stops: [number, string][]): THREE.CanvasTexture {
  return canvasTexture(256, (g) => {
    const grad = g.createRadialGradient(128, 128, 0, 128, 128, 128)
    for (const [at, colour] of stops) grad.addColorStop(at, colour)
    g.fillStyle = grad
    g.fillRect(0, 0, 256, 256)
  })
}

function disc(radius: number, material: THREE.Material, y: number): THREE.Mesh {
  const mesh = new THREE.Mesh(new THREE.CircleGeometry(radius, 64), material)
  mesh.rotation.x = -Math.PI / 2
  mesh.position.y = y
  return mesh
}

function addLights(scene: THREE.Scene, basic: boolean): THREE.DirectionalLight {
  const key = new THREE.DirectionalLight(0xffffff, 2.2)
  key.position.set(3, 6, 4)
  key.castShadow = true
  const res = basic ? 1024 : 2048
  key.shadow.mapSize.set(res, res)
  key.shadow.bias = -0.0004
  key.shadow.normalBias = 0.02
  Object.assign(key.shadow.camera, { left: -3, right: 3, top: 3, bottom: -3, near: 0.1, far: 30 })
  const fill = new THREE.DirectionalLight(0xdfe8ff, 0.5)
  fill.position.set(-4, 2, 2)
  const rim = new THREE.DirectionalLight(0xbfd0ff, 0.9)
  rim.position.set(-2, 3, -5)
  scene.add(key, fill, rim, new THREE.HemisphereLight(0xeef2ff, 0x202436, 0.25))
  return key
}

function addGround(scene: THREE.Scene, transparent: boolean): THREE.Mesh {
  const catcher = disc(8, new THREE.ShadowMaterial({ opacity: transparent ? 0.22 : 0.38, transparent: true }), 0)
  catcher.receiveShadow = true
  scene.add(catcher)
  if (!transparent) {
    const glow = radial([
      [0, 'rgba(90,120,255,0.35)'],
      [1, 'rgba(90,120,255,0)'],
    ])
    scene.add(disc(4, new THREE.MeshBasicMaterial({ map: glow, transparent: true, depthWrite: false }), -0.002))
  }
  const shade = radial([
    [0, 'rgba(0,0,0,0.55)'],
    [0.5, 'rgba(0,0,0,0.22)'],
    [1, 'rgba(0,0,0,0)'],
  ])
  const contact = disc(1, new THREE.MeshBasicMaterial({ map: shade, transparent: true, depthWrite: false }), 0.001)
  scene.add(contact)
  return contact
}

export function makeWorld(canvas: HTMLCanvasElement, transparent: boolean, basic: boolean): World {
  const renderer = stageRenderer(canvas, transparent, transparent)
  if (basic) renderer.shadowMap.type = THREE.PCFShadowMap
  renderer.shadowMap.autoUpdate = false
  renderer.localClippingEnabled = true

  const scene = new THREE.Scene()
  const owned: { dispose(): void }[] = []
  if (!transparent) {
    const bg = radial([
      [0, '#1d2340'],
      [0.55, '#0e1124'],
      [1, '#06070f'],
    ])
    scene.background = bg
    owned.push(bg)
  }
  owned.push(roomReflections(renderer, scene))

  const key = addLights(scene, basic)
  const contact = addGround(scene, transparent)
  return {
    renderer,
    scene,
    key,
    contact,
    dispose() {
      owned.forEach((o) => o.dispose())
      scene.traverse((o) => {
        const mesh = o as THREE.Mesh
        if (mesh.isMesh && mesh.geometry) mesh.geometry.dispose()
      })
      renderer.dispose()
    },
  }
}
