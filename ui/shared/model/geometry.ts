// The 14 part shapes, each a geometry centred on its own origin and sized
// from the part's [x, y, z] extent.

import * as THREE from 'three'
import { RoundedBoxGeometry } from 'three/examples/jsm/geometries/RoundedBoxGeometry.js'
import type { JsonObject } from '../scene/sceneValues'

type Size = [number, number, number]

// A zero or missing size counts as 1; nothing is thinner than 0.001.
export function partSize(v: unknown): Size {
  const list = Array.isArray(v) ? v : []
  return [0, 1, 2].map((i) => {
    const n = list[i]
    const value = typeof n === 'number' && Number.isFinite(n) && n !== 0 ? n : 1
    return Math.max(0.001, value)
  }) as Size
}

const pairs = (v: unknown): number[][] => (Array.isArray(v) ? v.filter(Array.isArray) : [])
const num = (v: unknown, fallback: number) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback)

function lathe(part: JsonObject): THREE.BufferGeometry {
  const points = pairs(part.profile).map(([r, h]) => new THREE.Vector2(Math.max(0, num(r, 0)), num(h, 0)))
  const t = num(part.thickness, 0)
  if (t > 0 && points.length > 0) {
    const inner = points.map((p) => new THREE.Vector2(Math.max(0, p.x - t), p.y)).reverse()
    points.push(...inner, points[0].clone())
  }
  if (points.length < 2) throw new Error('a lathe needs two points')
  return new THREE.LatheGeometry(points, 72)
}

function tube(part: JsonObject, [x, y]: Size): THREE.BufferGeometry {
  const outer = x / 2
  const inner = Math.min(0.98 * outer, Math.max(0.001, num(part.inner, 0.8 * x) / 2))
  const h = y / 2
  const section = [
    [inner, -h],
    [outer, -h],
    [outer, h],
    [inner, h],
    [inner, -h],
  ].map(([r, z]) => new THREE.Vector2(r, z))
  return new THREE.LatheGeometry(section, 64)
}

// Extruded flat shapes are centred in depth like every other shape.
function extruded(shape: THREE.Shape, options: THREE.ExtrudeGeometryOptions, depth: number): THREE.BufferGeometry {
  const g = new THREE.ExtrudeGeometry(shape, { ...options, depth })
  g.translate(0, 0, -depth / 2)
  return g
}

function wedge([x, y, z]: Size): THREE.BufferGeometry {
  const s = new THREE.Shape([new THREE.Vector2(-x / 2, -y / 2), new THREE.Vector2(x / 2, -y / 2), new THREE.Vector2(-x / 2, y / 2)])
  return extruded(s, { bevelEnabled: false }, z)
}

function outline(part: JsonObject, z: number): THREE.BufferGeometry {
  const points = pairs(part.outline).map(([a, b]) => new THREE.Vector2(num(a, 0), num(b, 0)))
  if (points.length < 3) throw new Error('an outline needs three points')
  const bevel = Math.min(0.18 * z, 0.4)
  return extruded(
    new THREE.Shape(points),
    { bevelEnabled: true, bevelThickness: bevel, bevelSize: bevel, bevelSegments: 3, curveSegments: 24 },
    z,
  )
}

function pipe(part: JsonObject, x: number): THREE.BufferGeometry {
  const points = pairs(part.path).map(([a, b, c]) => new THREE.Vector3(num(a, 0), num(b, 0), num(c, 0)))
  if (points.length < 2) throw new Error('a pipe needs two points')
  const curve = new THREE.CatmullRomCurve3(points)
  return new THREE.TubeGeometry(curve, Math.max(24, 16 * points.length), x / 2, 20, false)
}

// Teeth a quarter cycle wide at the rim, the rest of each cycle at the root.
export function gearOutline(teeth: number, radius: number): THREE.Vector2[] {
  const root = 0.84 * radius
  const cycle = (Math.PI * 2) / teeth
  const at = (r: number, a: number) => new THREE.Vector2(r * Math.cos(a), r * Math.sin(a))
  const out: THREE.Vector2[] = []
  for (let i = 0; i < teeth; i++) {
    const a = i * cycle
    for (let k = 0; k <= 3; k++) out.push(at(root, a + (k / 3) * 0.375 * cycle))
    out.push(at(radius, a + 0.375 * cycle), at(radius, a + 0.625 * cycle))
    for (let k = 0; k <= 3; k++) out.push(at(root, a + (0.625 + (k / 3) * 0.375) * cycle))
  }
  return out
}

function gear(part: JsonObject, [x, y]: Size): THREE.BufferGeometry {
  const radius = x / 2
  const shape = new THREE.Shape(gearOutline(Math.round(num(part.teeth, 16)), radius))
  const hole = new THREE.Path()
  hole.absarc(0, 0, 0.2 * radius, 0, Math.PI * 2, true)
  shape.holes.push(hole)
  const g = extruded(shape, { bevelEnabled: true, bevelThickness: 0.06 * y, bevelSize: 0.006 * x, bevelSegments: 2, curveSegments: 12 }, y)
  g.rotateX(-Math.PI / 2)
  return g
}

function spring(part: JsonObject, [x, y, z]: Size): THREE.BufferGeometry {
  const coils = num(part.coils, 8)
  const count = Math.max(2, Math.round(coils * 32))
  const points: THREE.Vector3[] = []
  for (let i = 0; i <= count; i++) {
    const turn = (i / count) * coils * Math.PI * 2
    points.push(new THREE.Vector3((x / 2) * Math.cos(turn), -y / 2 + (i / count) * y, (x / 2) * Math.sin(turn)))
  }
  const curve = new THREE.CatmullRomCurve3(points)
  return new THREE.TubeGeometry(curve, Math.max(48, Math.round(48 * coils)), Math.max(0.01, z / 2), 10, false)
}

// A geometry for the part; throws when its shape cannot be made from what it holds.
export function partGeometry(part: JsonObject): THREE.BufferGeometry {
  const size = partSize(part.size)
  const [x, y, z] = size
  const smallest = Math.min(x, y, z)
  switch (part.shape) {
    case 'lathe':
      return lathe(part)
    case 'cylinder':
      return new THREE.CylinderGeometry(x / 2, x / 2, y, 64)
    case 'tube':
      return tube(part, size)
    case 'cone':
      return new THREE.ConeGeometry(x / 2, y, 64)
    case 'sphere':
      return new THREE.SphereGeometry(0.5, 64, 40).scale(x, y, z)
    case 'torus':
      return new THREE.TorusGeometry(Math.max(0.01, (x - y) / 2), Math.max(0.005, y / 2), 32, 96)
    case 'capsule':
      return new THREE.CapsuleGeometry(x / 2, Math.max(0.01, y - x), 8, 32)
    case 'rounded-box':
      return new RoundedBoxGeometry(x, y, z, 5, 0.14 * smallest)
    case 'wedge':
      return wedge(size)
    case 'extrude':
      return outline(part, z)
    case 'pipe':
      return pipe(part, x)
    case 'gear':
      return gear(part, size)
    case 'spring':
      return spring(part, size)
    default:
      return new RoundedBoxGeometry(x, y, z, 2, 0.03 * smallest)
  }
}
