// Procedural textures: drawn once on a canvas from a seeded generator, so
// every run paints the same picture, and cached by name.

import * as THREE from 'three'

// The Numerical Recipes linear congruential generator, in [0, 1).
export function seededRandom(seed: number): () => number {
  let state = seed >>> 0
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0
    return state / 4294967296
  }
}

type Painter = (g: CanvasRenderingContext2D, size: number) => void

function noise(spread: number, seed: number): Painter {
  return (g, size) => {
    const rnd = seededRandom(seed)
    const img = g.createImageData(size, size)
    for (let i = 0; i < size * size; i++) {
      const v = Math.round(150 + (rnd() * 2 - 1) * spread)
      img.data.set([v, v, v, 255], i * 4)
    }
    g.putImageData(img, 0, 0)
    // A light blur softens single-pixel speckle.
    g.globalAlpha = 0.35
    g.filter = 'blur(1px)'
    g.drawImage(g.canvas, 0, 0)
    g.filter = 'none'
    g.globalAlpha = 1
  }
}

const brushed: Painter = (g, size) => {
  const rnd = seededRandom(3)
  g.fillStyle = '#8a8a8a'
  g.fillRect(0, 0, size, size)
  g.globalAlpha = 0.35
  for (let i = 0; i < 2400; i++) {
    const v = Math.round(110 + rnd() * 60)
    g.fillStyle = `rgb(${v},${v},${v})`
    g.fillRect(rnd() * size, rnd() * size, 20 + rnd() * 200, 1)
  }
  g.globalAlpha = 1
}

const weave: Painter = (g, size) => {
  for (let y = 0; y < size; y += 4) {
    for (let x = 0; x < size; x += 4) {
      const odd = (x / 4 + y / 4) % 2 === 1
      g.fillStyle = odd ? '#606060' : '#9a9a9a'
      g.fillRect(x, y, 4, 2)
      g.fillStyle = odd ? '#9a9a9a' : '#606060'
      g.fillRect(x, y + 2, 4, 2)
    }
  }
}

const carbon: Painter = (g, size) => {
  for (let y = 0; y < size; y += 16) {
    for (let x = 0; x < size; x += 16) {
      const across = (x / 16 + y / 16) % 2 === 0
      const grad = across ? g.createLinearGradient(x, 0, x + 16, 0) : g.createLinearGradient(0, y, 0, y + 16)
      grad.addColorStop(0, '#2b2d33')
      grad.addColorStop(0.5, '#4a4d55')
      grad.addColorStop(1, '#2b2d33')
      g.fillStyle = grad
      g.fillRect(x, y, 16, 16)
    }
  }
}

const wood: Painter = (g, size) => {
  const rnd = seededRandom(11)
  g.fillStyle = '#b0b0b0'
  g.fillRect(0, 0, size, size)
  for (let i = 0; i < 90; i++) {
    const y0 = rnd() * size
    const amp = 2 + rnd() * 8
    const freq = 0.005 + rnd() * 0.02
    const v = Math.round(120 + rnd() * 70)
    g.strokeStyle = `rgba(${v + 20},${v},${v - 20},${0.25 + rnd() * 0.4})`
    g.lineWidth = 0.6 + rnd() * 2
    g.beginPath()
    for (let x = 0; x <= size; x += 8) g.lineTo(x, y0 + Math.sin(x * freq + i) * amp)
    g.stroke()
  }
}

const pcb: Painter = (g, size) => {
  const rnd = seededRandom(5)
  g.fillStyle = '#ffffff'
  g.fillRect(0, 0, size, size)
  g.strokeStyle = g.fillStyle = '#c8a040'
  for (let i = 0; i < 70; i++) {
    let x = rnd() * size
    let y = rnd() * size
    g.lineWidth = 1 + rnd() * 2.5
    g.beginPath()
    g.moveTo(x, y)
    for (let run = 0; run < 4; run++) {
      const len = (rnd() * 2 - 1) * 80
      if (run % 2 === 0) x += len
      else y += len
      g.lineTo(x, y)
    }
    g.stroke()
    g.beginPath()
    g.arc(x, y, g.lineWidth + 1.5, 0, Math.PI * 2)
    g.fill()
  }
}

const PAINTERS: Record<string, [number, Painter]> = {
  noise: [256, noise(35, 8)],
  noise2: [256, noise(70, 9)],
  brushed: [512, brushed],
  weave: [256, weave],
  carbon: [256, carbon],
  wood: [512, wood],
  pcb: [512, pcb],
}

const cache = new Map<string, THREE.CanvasTexture>()

// The texture of that name, or null where no canvas can be drawn.
export function proceduralTexture(name: string, colour: boolean): THREE.Texture | null {
  const key = `${name}:${colour}`
  const kept = cache.get(key)
  if (kept) return kept
  const entry = PAINTERS[name]
  if (!entry || typeof document === 'undefined') return null
  const [size, paint] = entry
  const canvas = document.createElement('canvas')
  canvas.width = canvas.height = size
  const g = canvas.getContext('2d')
  if (!g) return null
  paint(g, size)
  const texture = new THREE.CanvasTexture(canvas)
  texture.wrapS = texture.wrapT = THREE.RepeatWrapping
  texture.anisotropy = 8
  if (colour) texture.colorSpace = THREE.SRGBColorSpace
  cache.set(key, texture)
  return texture
}
