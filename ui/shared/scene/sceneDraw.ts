// What the 2D renderer draws for each shape: palette, mapping, curves and
// the step timing, as plain values the template only lays out.
import type { SceneShape, SceneStep } from './sceneSteps'
import { cutChars } from '../bridge/text'

export interface Pt {
  x: number
  y: number
}

export const SCENE_COLORS: Record<string, string> = {
  cyan: '#3BB8D9',
  violet: '#8C7BFF',
  green: '#3FCF8E',
  amber: '#F2B84B',
  pink: '#E879A6',
  white: '#E8ECF5',
  red: '#F0616D',
  blue: '#5B8CFF',
}
const ROTATION = ['cyan', 'violet', 'green', 'amber', 'pink']
const PALETTE_VALUES = new Set(Object.values(SCENE_COLORS))

export type Mapper = { tx?: (a: number, b: number) => Pt; ts?: (l: number) => number }

interface Base {
  key: string
  step: number
  color: string
  delay: number
  label: string
  // Stroke length in drawing units, for the draw-on animation.
  len: number
}
export type Drawn = Base &
  (
    | { kind: 'box' | 'highlight'; x: number; y: number; w: number; h: number; cx: number; cy: number }
    | { kind: 'circle'; cx: number; cy: number; r: number }
    | { kind: 'dot'; cx: number; cy: number; r: number }
    | { kind: 'arrow' | 'line'; x1: number; y1: number; x2: number; y2: number; lx: number; ly: number; head: string }
    | { kind: 'text'; x: number; y: number; size: number }
    | { kind: 'curve'; d: string }
  )

export function shapeColor(shape: SceneShape, step: number, index: number): string {
  return (shape.c && SCENE_COLORS[shape.c]) || SCENE_COLORS[ROTATION[(step + index) % ROTATION.length]]
}

const r2 = (v: number) => Math.round(v * 100) / 100

// Rounded up with a margin so the dash never leaves a gap at the end.
const strokeLength = (l: number) => Math.ceil(l) + 2

// A Catmull-Rom style curve through every point, as cubic Béziers.
export function smoothPath(p: readonly Pt[]): string {
  if (p.length < 2) return ''
  let d = `M${r2(p[0].x)} ${r2(p[0].y)}`
  for (let i = 0; i < p.length - 1; i++) {
    const prev = p[i - 1] ?? p[i]
    const next2 = p[i + 2] ?? p[i + 1]
    const c1 = { x: p[i].x + (p[i + 1].x - prev.x) / 6, y: p[i].y + (p[i + 1].y - prev.y) / 6 }
    const c2 = { x: p[i + 1].x - (next2.x - p[i].x) / 6, y: p[i + 1].y - (next2.y - p[i].y) / 6 }
    d += `C${r2(c1.x)} ${r2(c1.y)} ${r2(c2.x)} ${r2(c2.y)} ${r2(p[i + 1].x)} ${r2(p[i + 1].y)}`
  }
  return d
}

export function drawShape(shape: SceneShape, step: number, index: number, m: Mapper = {}): Drawn | null {
  const tx = m.tx ?? ((a: number, b: number) => ({ x: a, y: b }))
  const ts = m.ts ?? ((l: number) => l)
  const color = shapeColor(shape, step, index)
  const base = { key: `${step}.${index}`, step, color, delay: 0.14 * index, label: shape.text, len: 0 }
  const x = shape.x ?? 0
  const y = shape.y ?? 0
  switch (shape.t) {
    case 'box':
    case 'highlight': {
      const a = tx(x, y)
      const b = tx(x + (shape.w ?? 0), y + (shape.h ?? 0))
      const grow = shape.t === 'highlight' ? 4 : 0
      const left = Math.min(a.x, b.x) - grow
      const top = Math.min(a.y, b.y) - grow
      const w = Math.max(2, Math.abs(b.x - a.x) + 2 * grow)
      const h = Math.max(2, Math.abs(b.y - a.y) + 2 * grow)
      return { ...base, kind: shape.t, x: left, y: top, w, h, cx: left + w / 2, cy: top + h / 2, len: strokeLength(2 * (w + h)) }
    }
    case 'circle': {
      const c = tx(x, y)
      const r = Math.abs(ts(shape.r ?? 30))
      return { ...base, kind: 'circle', cx: c.x, cy: c.y, r, len: strokeLength(2 * Math.PI * r) }
    }
    case 'dot': {
      const c = tx(x, y)
      return { ...base, kind: 'dot', cx: c.x, cy: c.y, r: Math.abs(ts(7)) }
    }
    case 'arrow':
    case 'line': {
      const a = tx(x, y)
      const b = tx(shape.x2 ?? 0, shape.y2 ?? 0)
      const head = PALETTE_VALUES.has(color) ? color : SCENE_COLORS.cyan
      const len = strokeLength(Math.hypot(b.x - a.x, b.y - a.y))
      return { ...base, kind: shape.t, x1: a.x, y1: a.y, x2: b.x, y2: b.y, lx: (a.x + b.x) / 2, ly: (a.y + b.y) / 2 - 10, head, len }
    }
    case 'text': {
      const a = tx(x, y)
      const size = shape.size === undefined ? 22 : Math.min(48, Math.max(12, shape.size))
      return { ...base, kind: 'text', label: cutChars(shape.text, 90), x: a.x, y: a.y, size: ts(size) }
    }
    case 'curve':
    case 'path': {
      const pts = (shape.pts ?? []).slice(0, 40).map(([a, b]) => tx(a, b))
      if (pts.length < 2) return null
      const chord = pts.slice(1).reduce((sum, p, i) => sum + Math.hypot(p.x - pts[i].x, p.y - pts[i].y), 0)
      return { ...base, kind: 'curve', d: smoothPath(pts), len: strokeLength(chord * 1.1) }
    }
  }
  return null
}

export function drawSteps(steps: readonly SceneStep[], m: Mapper = {}): Drawn[] {
  const out: Drawn[] = []
  steps.forEach((s, i) =>
    s.shapes.forEach((shape, j) => {
      const d = drawShape(shape, i, j, m)
      if (d) out.push(d)
    }),
  )
  return out
}

export function stepDelay(say: string): number {
  const words = say.split(/\s+/).filter(Boolean).length
  return Math.max(2300, 400 * words + 900)
}
