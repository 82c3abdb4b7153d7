// What a 3D scene holds once read for drawing: its objects, links and the
// state each step leaves behind, plus the rules for the model index. No
// three.js here, so the rules are tested without a GPU.

import { type Scene, type SceneObject, cleanScene } from '../scene/scene'
import { SCENE_COLORS } from '../scene/sceneDraw'
import { isObject, numberOf, textOf } from '../scene/sceneValues'

export const MAX_OBJECTS = 12
export const MAX_LINKS = 14

// The 2D palette and three more colours the 3D figures use.
export const PALETTE: Record<string, string> = { ...SCENE_COLORS, orange: '#F59E4B', teal: '#3BC9B0', slate: '#A3ABC2' }
const PALETTE_ORDER = Object.values(PALETTE)

// Every figure name a scene may use, each pointing at the figure that draws it.
export const FIGURES: Record<string, string> = {
  sphere: 'sphere',
  globe: 'planet',
  cylinder: 'cylinder',
  cone: 'cone',
  pyramid: 'pyramid',
  torus: 'torus',
  capsule: 'capsule',
  plane: 'plane',
  laptop: 'laptop',
  phone: 'phone',
  monitor: 'monitor',
  server: 'server',
  database: 'database',
  cloud: 'cloud',
  router: 'router',
  person: 'person',
  house: 'house',
  car: 'car',
  gear: 'gear',
  chip: 'chip',
  book: 'book',
  battery: 'battery',
  bulb: 'bulb',
  tree: 'tree',
  factory: 'factory',
  shop: 'house',
  sun: 'sun',
  planet: 'planet',
  atom: 'atom',
  fan: 'fan',
  desk_fan: 'fan',
  propeller: 'propeller',
  turbine: 'turbine',
  compressor: 'turbine',
  combustion: 'combustion',
  combustion_chamber: 'combustion',
  nozzle: 'nozzle',
  jet_engine: 'jet_engine',
  engine: 'jet_engine',
  wind_turbine: 'wind_turbine',
  rocket: 'rocket',
  airplane: 'airplane',
  plane3d: 'airplane',
  heart: 'heart',
  brain: 'brain',
  lungs: 'lungs',
  cell: 'cell',
  molecule: 'molecule',
  dna: 'dna',
  solar_panel: 'solar_panel',
  magnet: 'magnet',
  wheel: 'wheel',
  pump: 'pump',
  pipe: 'pipe',
  tank: 'tank',
  speaker: 'speaker',
  microphone: 'microphone',
  camera: 'camera',
  keyboard: 'keyboard',
  satellite: 'satellite',
  tower: 'tower',
  antenna: 'tower',
  building: 'building',
  office: 'building',
  bank: 'bank',
  coin: 'coin',
  money: 'cash',
  cash: 'cash',
  cart: 'cart',
  package: 'package',
  parcel: 'package',
  truck: 'truck',
  ship: 'ship',
  boat: 'ship',
  train: 'train',
  plant: 'plant',
  flower: 'plant',
  drop: 'drop',
  water: 'drop',
  fire: 'fire',
  flame: 'fire',
  eye: 'eye',
  flask: 'flask',
  motor: 'motor',
  clock: 'clock',
  lock: 'lock',
  box: 'box',
}

// "Jet Engine" and "jet-engine" both name jet_engine.
export function figureKey(shape: string): string {
  return shape
    .toLowerCase()
    .trim()
    .replace(/[\s-]+/g, '_')
}

export function figureOf(shape: string): string | undefined {
  const key = figureKey(shape)
  return Object.hasOwn(FIGURES, key) ? FIGURES[key] : undefined
}

// A palette name's colour; names such as "constructor" are no colour.
export function paletteColour(name: string): string | undefined {
  return Object.hasOwn(PALETTE, name) ? PALETTE[name] : undefined
}

export function colourFor(object: SceneObject, index: number): string {
  const named = typeof object.c === 'string' ? object.c : typeof object.color === 'string' ? object.color : ''
  return paletteColour(named) ?? (/^#[0-9a-f]{6}$/i.test(named) ? named : PALETTE_ORDER[index % PALETTE_ORDER.length])
}

export interface Object3 {
  id: string
  figure: string | undefined
  label: string
  colour: string
  size: number
  pos: [number, number, number]
  source: SceneObject
}

export interface Link3 {
  from: string
  to: string
  label: string
  flow: boolean
}

export interface Plan3 {
  objects: Object3[]
  links: Link3[]
  scene: Scene
}

const clampPos = (p: number[]): [number, number, number] => [
  numberOf(p[0], 0, -7, 7),
  numberOf(p[1], 0, -1.2, 3.5),
  numberOf(p[2], 0, -3, 3),
]

export function planScene(raw: unknown): Plan3 | undefined {
  const scene = cleanScene(raw)
  if (!scene) return undefined
  const objects = scene.objects.slice(0, MAX_OBJECTS).map((o, i) => ({
    id: o.id,
    figure: figureOf(o.shape),
    label: textOf(o.label, 40) || textOf(o.id, 40),
    colour: colourFor(o, i),
    size: numberOf(o.size, 1, 0.4, 2.2),
    pos: clampPos(o.pos),
    source: o,
  }))
  const ids = new Set(objects.map((o) => o.id))
  const links = scene.links
    .filter((l) => ids.has(l.from) && ids.has(l.to))
    .slice(0, MAX_LINKS)
    .map((l) => ({ from: l.from, to: l.to, label: l.label, flow: l.flow }))
  return { objects, links, scene }
}

// How long a step stays before the next one starts.
export function stepWait(say: string): number {
  const words = say.split(/\s+/).filter(Boolean).length
  return Math.max(2600, words * 400 + 1000)
}

export interface StepState {
  visible: Set<string>
  focus: Set<string>
  links: Link3[]
}

// What is on screen once steps 0..index have run; the last step shows all.
export function stateAfter(plan: Plan3, index: number): StepState {
  const steps = plan.scene.steps
  const ids = new Set(plan.objects.map((o) => o.id))
  const visible = new Set<string>()
  for (let i = 0; i <= index && i < steps.length; i++) {
    for (const id of steps[i].show) if (ids.has(id)) visible.add(id)
  }
  if (index >= steps.length - 1) ids.forEach((id) => visible.add(id))
  const step = steps[index]
  const wanted = step ? (step.focus.length ? step.focus : step.show) : []
  const focus = new Set(wanted.filter((id) => ids.has(id)))
  const links = plan.links.filter((l) => visible.has(l.from) && visible.has(l.to))
  return { visible, focus, links }
}

// Growth with a slight overshoot, p the elapsed fraction of 0.7 s.
export function growScale(p: number): number {
  const q = Math.min(1, Math.max(0, p)) - 1
  return 1 + 2.70158 * q ** 3 + 1.70158 * q ** 2
}

export interface Frame {
  centre: [number, number, number]
  distance: number
}

// Camera distance that keeps every object (widened by its size) in view.
export function frameObjects(objects: Object3[], aspect: number, fovDeg = 38): Frame {
  if (objects.length === 0) return { centre: [0, 0, 0], distance: 10 }
  const lo = [Infinity, Infinity, Infinity]
  const hi = [-Infinity, -Infinity, -Infinity]
  for (const o of objects) {
    const r = 0.7 * o.size
    for (let k = 0; k < 3; k++) {
      lo[k] = Math.min(lo[k], o.pos[k] - r)
      hi[k] = Math.max(hi[k], o.pos[k] + r)
    }
  }
  const [w, h, d] = [hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]]
  const t = Math.tan((fovDeg * Math.PI) / 360)
  const distance = Math.max((h + 2.6) / 2 / t, (w + 2.2) / 2 / t / Math.max(0.1, aspect)) * 1.02 + d * 0.5
  return { centre: [(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2], distance }
}

export interface AssetEntry {
  url: string
  scale: number
}

// An index entry is used only when it names a .glb file under the base.
export function assetEntry(entry: unknown, base: string): AssetEntry | undefined {
  if (!isObject(entry) || typeof entry.url !== 'string') return undefined
  const path = entry.url.replace(/^\/+/, '')
  if (!/^[A-Za-z0-9/_.-]+\.glb$/.test(path) || path.split('/').includes('..')) return undefined
  return { url: `${base}/${path}`, scale: Math.max(0.05, numberOf(entry.scale, 1, 0.05, 1000)) }
}

export function indexEntries(reply: unknown): Record<string, unknown> {
  if (!isObject(reply)) return {}
  return isObject(reply.models) ? reply.models : reply
}
