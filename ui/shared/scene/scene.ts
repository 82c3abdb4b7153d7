// The shared scene normalisers of the 2D and 3D renderers: whatever the
// model wrote comes out as a scene the pages can draw safely.

import { type JsonObject, booleanOf, colourOf, isObject, listOf, numberOf, numbersOf, setOrDrop, textOf } from './sceneValues'

export interface SceneShape extends JsonObject {
  t: string
  text: string
  c?: string
  pts?: number[][]
}

export interface ObjectPart extends JsonObject {
  shape: string
  pos: number[]
  rot: number[]
  size: number | number[]
  glow: boolean
  metal: boolean
}

export interface SceneObject extends JsonObject {
  id: string
  shape: string
  label: string
  pos: number[]
  size: number
  parts?: ObjectPart[]
}

export interface SceneLink extends JsonObject {
  from: string
  to: string
  label: string
  flow: boolean
}

export interface SceneStep extends JsonObject {
  say: string
  show: string[]
  focus: string[]
  shapes?: SceneShape[]
}

export interface Scene extends JsonObject {
  title: string
  objects: SceneObject[]
  links: SceneLink[]
  steps: SceneStep[]
}

const SHAPE_NUMBERS = ['x', 'y', 'w', 'h', 'r', 'x2', 'y2', 'size', 'tx', 'ty', 'fs', 'rot']
const SPINS = ['x', 'y', 'z']

function point(p: unknown[]): number[] {
  return [numberOf(p[0], 0, -10000, 10000), numberOf(p[1], 0, -10000, 10000)]
}

export function cleanShape(raw: unknown): SceneShape | undefined {
  if (!isObject(raw)) return undefined
  const shape: JsonObject = { ...raw, t: textOf(raw.t, 20), text: textOf(raw.text, 300) }
  setOrDrop(shape, 'c', colourOf(raw.c))
  for (const key of SHAPE_NUMBERS) {
    if (key in raw) shape[key] = numberOf(raw[key], 0, -10000, 10000)
  }
  if ('pts' in raw) {
    shape.pts = listOf(raw.pts, Infinity).filter(Array.isArray).slice(0, 40).map(point)
  }
  return shape as SceneShape
}

export function cleanObjectPart(raw: unknown): ObjectPart | undefined {
  if (!isObject(raw)) return undefined
  const part: JsonObject = {
    ...raw,
    shape: textOf(raw.shape, 40) || 'box',
    pos: numbersOf(raw.pos, 3, 0, -3, 3),
    rot: numbersOf(raw.rot, 3, 0, -720, 720),
    size: Array.isArray(raw.size) ? numbersOf(raw.size, 3, 0.4, 0.02, 4) : numberOf(raw.size, 0.4, 0.02, 4),
    glow: booleanOf(raw.glow),
    metal: booleanOf(raw.metal),
  }
  setOrDrop(part, 'c', colourOf(raw.c))
  setOrDrop(part, 'spin', typeof raw.spin === 'string' && SPINS.includes(raw.spin) ? raw.spin : undefined)
  setOrDrop(part, 'opacity', raw.opacity === undefined || raw.opacity === null ? undefined : numberOf(raw.opacity, 1, 0, 1))
  if ('profile' in raw) {
    part.profile = listOf(raw.profile, Infinity)
      .filter(Array.isArray)
      .slice(0, 24)
      .map((p: unknown[]) => [numberOf(p[0], 0, 0, 3), numberOf(p[1], 0, -3, 3)])
  }
  setOrDrop(part, 'material', textOf(raw.material, 20) || undefined)
  return part as ObjectPart
}

function cleanObject(raw: JsonObject, index: number, taken: Set<string>): SceneObject {
  let id = textOf(raw.id, 60) || `o${index}`
  while (taken.has(id)) id += '_'
  taken.add(id)
  const object: JsonObject = {
    ...raw,
    id,
    shape: textOf(raw.shape, 40) || 'sphere',
    label: textOf(raw.label, 80),
    pos: numbersOf(raw.pos, 3, 0, -60, 60),
    size: numberOf(raw.size, 1, 0.2, 4),
  }
  setOrDrop(object, 'c', colourOf(raw.c))
  if (raw.parts === undefined || raw.parts === null) delete object.parts
  else
    object.parts = listOf(raw.parts, 40)
      .map(cleanObjectPart)
      .filter((p) => p !== undefined)
  return object as SceneObject
}

function cleanLink(raw: JsonObject): SceneLink {
  return {
    ...raw,
    from: textOf(raw.from, 60),
    to: textOf(raw.to, 60),
    label: textOf(raw.label, 60),
    flow: booleanOf(raw.flow),
  }
}

// Step ids name objects; with no objects at all every entry is kept.
function idsOf(v: unknown, known: Set<string>): string[] {
  const ids = listOf(v, 40).map((x) => textOf(x, 60))
  return known.size === 0 ? ids : ids.filter((id) => known.has(id))
}

function cleanStep(raw: JsonObject, known: Set<string>): SceneStep {
  const step: JsonObject = {
    ...raw,
    say: textOf(raw.say, 400),
    show: idsOf(raw.show, known),
    focus: idsOf(raw.focus, known),
  }
  if ('shapes' in raw) {
    step.shapes = listOf(raw.shapes, 24)
      .map(cleanShape)
      .filter((s) => s !== undefined)
  }
  return step as SceneStep
}

export function cleanScene(raw: unknown): Scene | undefined {
  if (!isObject(raw)) return undefined
  const ids = new Set<string>()
  const objects = listOf(raw.objects, 40)
    .filter(isObject)
    .map((o, i) => cleanObject(o, i, ids))
  const links = listOf(raw.links, Infinity)
    .filter(isObject)
    .slice(0, 60)
    .map(cleanLink)
    .filter((l) => ids.has(l.from) && ids.has(l.to) && l.from !== l.to)
  const steps = listOf(raw.steps, Infinity)
    .filter(isObject)
    .slice(0, 16)
    .map((s) => cleanStep(s, ids))
  return { ...raw, title: textOf(raw.title, 120), objects, links, steps }
}
