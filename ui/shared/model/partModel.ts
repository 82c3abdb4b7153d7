// The AI-built part models as the pages take them: one part, the finished
// model, and the parts readable from a model text that is still arriving.

import { DEFAULT_PART_COLOR, isPreset } from './presets'
import { type JsonObject, isObject, numberOf } from '../scene/sceneValues'
import { cutChars } from '../bridge/text'
import { parseOutsideJson } from '../bridge/boundedJson'

export interface ModelPart extends JsonObject {
  id: string
  shape: string
}

export interface PartModel extends JsonObject {
  parts: JsonObject[]
  steps: JsonObject[]
}

export const SHAPES = [
  'lathe',
  'cylinder',
  'tube',
  'box',
  'rounded-box',
  'sphere',
  'cone',
  'torus',
  'capsule',
  'extrude',
  'pipe',
  'gear',
  'spring',
  'wedge',
]
const AXES = ['x', 'y', 'z']

// eslint-disable-next-line no-control-regex -- control characters are what it matches
const CONTROL_OR_ANGLE = /[\u0000-\u001f<>]/g

// Control characters and angle brackets become blanks, then trimmed and cut.
function cleanText(v: unknown, max: number): string {
  if (typeof v !== 'string' && typeof v !== 'number' && typeof v !== 'boolean') return ''
  return cutChars(String(v).replace(CONTROL_OR_ANGLE, ' ').trim(), max)
}

function triple(v: unknown, fallback: number, lo: number, hi: number): number[] {
  const list = Array.isArray(v) ? v : []
  return [0, 1, 2].map((i) => numberOf(list[i], fallback, lo, hi))
}

function pointsOf(v: unknown, max: number, count: number): number[][] {
  if (!Array.isArray(v)) return []
  return v
    .filter(Array.isArray)
    .slice(0, max)
    .map((p: unknown[]) =>
      p
        .slice(0, count)
        .map((n) => numberOf(n, 0, -2000, 2000))
        .concat(Array(Math.max(0, count - p.length)).fill(0)),
    )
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
    color: typeof raw.color === 'string' && /^#[0-9a-fA-F]{6}$/.test(raw.color) ? raw.color : DEFAULT_PART_COLOR,
    material: isPreset(raw.material) ? raw.material : 'plastic',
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
// Which host may serve it is decided where it is fetched (`assetUrl`).
const GLB_WEB = /^https:\/\/[A-Za-z0-9.-]+(:\d{1,5})?\/[A-Za-z0-9/_.-]*\.glb$/
const PARENT_SEGMENT = /(^|\/)\.\.(\/|$)/

// A ready model file: a data URL, or a file on the server; never a way up
// out of the server's model folders.
export function glbOf(v: unknown): string | undefined {
  if (typeof v !== 'string') return undefined
  if (GLB_DATA.test(v) && v.length < 16_000_000) return v
  if (v.length >= 300 || PARENT_SEGMENT.test(v)) return undefined
  return GLB_PATH.test(v) || GLB_WEB.test(v) ? v : undefined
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
        const out: JsonObject = {
          id: cleanText(p.id, 60),
          label: cleanText(p.label, 48),
          group: cleanText(p.group, 40),
          info: cleanText(p.info, 260),
        }
        if (Array.isArray(p.explode)) out.explode = triple(p.explode, 0, -2000, 2000)
        return out
      })
  } else {
    parts = list
      .slice(0, 80)
      .map((p, i) => cleanModelPart(p, i))
      .filter((p) => p !== undefined)
    if (parts.length === 0) return undefined
  }
  const known = glb ? null : new Set(parts.flatMap((p) => [p.id as string, p.group as string]).filter(Boolean))
  const steps = (Array.isArray(raw.steps) ? raw.steps : [])
    .filter(isObject)
    .slice(0, 16)
    .map((s) => cleanModelStep(s, known))
  const model: PartModel = { parts, steps: steps.length ? steps : [{ say: '', focus: [], explode: 0 }] }
  if (glb) model.glb = glb
  return model
}

export interface PartialModel {
  parts: ModelPart[]
  title: string
  say: string
}

function unescaped(raw: string): string {
  try {
    return JSON.parse(`"${raw}"`) as string
  } catch {
    return raw
  }
}

// The first string value of one key, found in text that keeps growing: the
// search resumes where it could not yet decide.
class FirstString {
  value = ''
  private from = 0
  private found = false
  private readonly key: string
  private readonly whole: RegExp
  private readonly prefix: RegExp

  constructor(key: string) {
    this.key = `"${key}"`
    this.whole = new RegExp(`"${key}"\\s*:\\s*"((?:[^"\\\\]|\\\\.)*)"`, 'y')
    // What may still become a string value once more text arrives.
    this.prefix = new RegExp(`"${key}"\\s*(:\\s*("(?:[^"\\\\]|\\\\.)*\\\\?)?)?$`, 'y')
  }

  scan(text: string): void {
    while (!this.found) {
      const at = text.indexOf(this.key, this.from)
      if (at < 0) {
        this.from = Math.max(this.from, text.length - this.key.length + 1)
        return
      }
      this.whole.lastIndex = at
      const m = this.whole.exec(text)
      if (m) {
        this.value = unescaped(m[1])
        this.found = true
        return
      }
      this.prefix.lastIndex = at
      if (this.prefix.test(text)) {
        this.from = at
        return
      }
      this.from = at + 1
    }
  }
}

// The model text of one request as it arrives: each piece is scanned once,
// and the parts whose objects have closed are kept; an unfinished one waits.
export class PartialModelReader {
  text = ''
  readonly parts: ModelPart[] = []
  private readonly title = new FirstString('title')
  private readonly say = new FirstString('say')
  private pos = 0 // next character to scan
  private listAt = -1 // just after the "[" of the parts list
  private depth = 0
  private start = -1 // the open brace of the object being read
  private inString = false
  private escaped = false
  private ended = false

  append(piece: string): PartialModel {
    this.text += piece
    this.title.scan(this.text)
    this.say.scan(this.text)
    if (this.listAt < 0) this.findList()
    if (this.listAt >= 0) this.scanParts()
    return this.result()
  }

  result(): PartialModel {
    return { parts: [...this.parts], title: this.title.value, say: this.say.value }
  }

  private findList(): void {
    const key = this.text.indexOf('"parts"')
    const open = key < 0 ? -1 : this.text.indexOf('[', key)
    if (open >= 0) this.listAt = this.pos = open + 1
  }

  private scanParts(): void {
    const text = this.text
    for (; this.pos < text.length && !this.ended; this.pos++) {
      const ch = text[this.pos]
      if (this.inString) {
        if (this.escaped) this.escaped = false
        else if (ch === '\\') this.escaped = true
        else if (ch === '"') this.inString = false
      } else if (ch === '"') {
        this.inString = true
      } else if (ch === '{') {
        if (this.depth === 0) this.start = this.pos
        this.depth++
      } else if (ch === '}' && this.depth > 0) {
        this.depth--
        if (this.depth === 0 && this.start >= 0) this.closePart(text.slice(this.start, this.pos + 1))
      } else if (ch === ']' && this.depth === 0) {
        this.ended = true
      }
    }
  }

  private closePart(json: string): void {
    let value: unknown
    try {
      value = parseOutsideJson(json)
    } catch {
      value = undefined
    }
    const part = cleanModelPart(value, this.parts.length)
    if (part) this.parts.push(part)
    this.start = -1
  }
}

// The parts, title and say readable from a whole model text so far.
export function parsePartialModel(text: string): PartialModel {
  return new PartialModelReader().append(text)
}
