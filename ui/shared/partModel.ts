// The AI-built part models as the pages take them: one part, the finished
// model, and the parts readable from a model text that is still arriving.

import { type JsonObject, isObject, numberOf } from './sceneValues'
import { cutChars } from './text'

export interface ModelPart extends JsonObject {
  id: string
  shape: string
}

export interface PartModel extends JsonObject {
  parts: JsonObject[]
  steps: JsonObject[]
}

const SHAPES = ['lathe', 'cylinder', 'tube', 'box', 'rounded-box', 'sphere', 'cone', 'torus', 'capsule', 'extrude', 'pipe', 'gear', 'spring', 'wedge']
const MATERIALS = ['glass', 'clear-plastic', 'liquid', 'metal', 'brushed-metal', 'plastic', 'rubber', 'paper', 'fabric', 'wood', 'ceramic', 'painted']
const AXES = ['x', 'y', 'z']

// Control characters and angle brackets become blanks, then trimmed and cut.
function cleanText(v: unknown, max: number): string {
  if (typeof v !== 'string' && typeof v !== 'number' && typeof v !== 'boolean') return ''
  // eslint-disable-next-line no-control-regex
  return cutChars(String(v).replace(/[\u0000-\u001f<>]/g, ' ').trim(), max)
}

function triple(v: unknown, fallback: number, lo: number, hi: number): number[] {
  const list = Array.isArray(v) ? v : []
  return [0, 1, 2].map((i) => numberOf(list[i], fallback, lo, hi))
}

function pointsOf(v: unknown, max: number, count: number): number[][] {
  if (!Array.isArray(v)) return []
  return v.filter(Array.isArray).slice(0, max).map((p: unknown[]) => p.slice(0, count).map((n) => numberOf(n, 0, -2000, 2000)).concat(Array(Math.max(0, count - p.length)).fill(0)))
}

function cleanRepeat(v: unknown): JsonObject | undefined {
  if (!isObject(v)) return undefined
  const count = Math.round(numberOf(v.count, 1, 1, 48))
  if (count <= 1) return undefined
  if (v.radial === true) {
    const out: JsonObject = { count, radial: true, axis: typeof v.axis === 'string' && AXES.includes(v.axis) ? v.axis : 'y' }
    if (Array.isArray(v.center)) out.center = triple(v.center, 0, -2000, 2000)
    return out
  }
  return { count, step: triple(v.step, 0, -500, 500) }
}

// One part, or nothing when its shape cannot be drawn from what it holds.
export function cleanModelPart(raw: unknown, index: number): ModelPart | undefined {
  if (!isObject(raw)) return undefined
  const shape = typeof raw.shape === 'string' && SHAPES.includes(raw.shape) ? raw.shape : 'box'
  const part: JsonObject = {
    id: cleanText(raw.id, 40) || `p${index}`,
    label: cleanText(raw.label, 48),
    group: cleanText(raw.group, 40),
    info: cleanText(raw.info, 260),
    shape,
    size: triple(raw.size, 2, 0.02, 2000),
    pos: triple(raw.pos, 0, -2000, 2000),
    rot: triple(raw.rot, 0, -360, 360),
    explode: triple(raw.explode, 0, -2000, 2000),
    color: typeof raw.color === 'string' && /^#[0-9a-fA-F]{6}$/.test(raw.color) ? raw.color : '#a3abc2',
    material: typeof raw.material === 'string' && MATERIALS.includes(raw.material) ? raw.material : 'plastic',
  }
  const x = (part.size as number[])[0]
  if (shape === 'lathe') {
    part.profile = pointsOf(raw.profile, 32, 2).map(([r, h]) => [Math.max(0, r), h])
    if ((part.profile as number[][]).length < 2) return undefined
    if (raw.thickness !== undefined && raw.thickness !== 0) part.thickness = numberOf(raw.thickness, 0.01, 0.01, 200)
  } else if (shape === 'tube') {
    part.inner = numberOf(raw.inner, 0.8 * x, 0.01, 2000)
  } else if (shape === 'extrude') {
    part.outline = pointsOf(raw.outline, 32, 2)
    if ((part.outline as number[][]).length < 3) return undefined
  } else if (shape === 'pipe') {
    part.path = pointsOf(raw.path, 16, 3)
    if ((part.path as number[][]).length < 2) return undefined
  } else if (shape === 'gear') {
    part.teeth = Math.round(numberOf(raw.teeth, 16, 6, 80))
  } else if (shape === 'spring') {
    part.coils = numberOf(raw.coils, 8, 1, 40)
  }
  const repeat = cleanRepeat(raw.repeat)
  if (repeat) part.repeat = repeat
  return part as ModelPart
}

const GLB_DATA = /^data:model\/gltf-binary;base64,[A-Za-z0-9+/=]*$/
const GLB_PATH = /^(models|gen)\/[A-Za-z0-9/_.-]*\.glb$/
const GLB_WEB = /^https:\/\/[A-Za-z0-9.-]+\/\S*\.glb$/

function glbOf(v: unknown): string | undefined {
  if (typeof v !== 'string') return undefined
  if (GLB_DATA.test(v) && v.length < 16_000_000) return v
  if (v.length < 300 && (GLB_PATH.test(v) || GLB_WEB.test(v))) return v
  return undefined
}

function cleanModelStep(raw: JsonObject, known: Set<string> | null): JsonObject {
  const focus = (Array.isArray(raw.focus) ? raw.focus : [])
    .map((f) => cleanText(f, 60))
    .filter((f) => f && (known === null || known.has(f)))
    .slice(0, 12)
  const step: JsonObject = { say: cleanText(raw.say, 400), focus, explode: numberOf(raw.explode, 0, 0, 1) }
  if (raw.cut === null) step.cut = null
  else if (isObject(raw.cut) && typeof raw.cut.axis === 'string' && AXES.includes(raw.cut.axis)) {
    step.cut = { axis: raw.cut.axis, at: numberOf(raw.cut.at, 0.5, 0, 1) }
  }
  return step
}

// The finished model, or nothing when it has no part to show.
export function cleanPartModel(raw: unknown): PartModel | undefined {
  if (!isObject(raw)) return undefined
  const glb = glbOf(raw.glb)
  if (!glb && !Array.isArray(raw.parts)) return undefined
  const list = Array.isArray(raw.parts) ? raw.parts : []
  let parts: JsonObject[]
  if (glb) {
    parts = list
      .filter((p): p is JsonObject => isObject(p) && cleanText(p.id, 60) !== '')
      .slice(0, 120)
      .map((p) => {
        const out: JsonObject = { id: cleanText(p.id, 60), label: cleanText(p.label, 48), group: cleanText(p.group, 40), info: cleanText(p.info, 260) }
        if (Array.isArray(p.explode)) out.explode = triple(p.explode, 0, -2000, 2000)
        return out
      })
  } else {
    parts = list.slice(0, 80).map((p, i) => cleanModelPart(p, i)).filter((p) => p !== undefined)
    if (parts.length === 0) return undefined
  }
  const known = glb ? null : new Set(parts.flatMap((p) => [p.id as string, p.group as string]).filter(Boolean))
  const steps = (Array.isArray(raw.steps) ? raw.steps : []).filter(isObject).slice(0, 16).map((s) => cleanModelStep(s, known))
  const model: PartModel = { parts, steps: steps.length ? steps : [{ say: '', focus: [], explode: 0 }] }
  if (glb) model.glb = glb
  return model
}

// The first string value of a key anywhere in the text.
function firstString(text: string, key: string): string {
  const m = new RegExp(`"${key}"\\s*:\\s*"((?:[^"\\\\]|\\\\.)*)"`).exec(text)
  if (!m) return ''
  try {
    return JSON.parse(`"${m[1]}"`) as string
  } catch {
    return m[1]
  }
}

// The parts whose objects have closed so far; an unfinished one waits.
export function parsePartialModel(text: string): { parts: ModelPart[]; title: string; say: string } {
  const parts: ModelPart[] = []
  const key = text.indexOf('"parts"')
  const open = key < 0 ? -1 : text.indexOf('[', key)
  if (open >= 0) {
    let depth = 0
    let start = -1
    for (let i = open + 1; i < text.length; i++) {
      const ch = text[i]
      if (ch === '"') {
        for (i++; i < text.length && text[i] !== '"'; i++) if (text[i] === '\\') i++
      } else if (ch === '{') {
        if (depth === 0) start = i
        depth++
      } else if (ch === '}') {
        depth--
        if (depth === 0 && start >= 0) {
          let value: unknown
          try {
            value = JSON.parse(text.slice(start, i + 1))
          } catch {
            value = undefined
          }
          const part = cleanModelPart(value, parts.length)
          if (part) parts.push(part)
          start = -1
        }
      } else if (ch === ']' && depth === 0) {
        break
      }
    }
  }
  return { parts, title: firstString(text, 'title'), say: firstString(text, 'say') }
}
