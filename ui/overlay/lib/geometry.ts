// Screen points arrive in physical pixels of the whole desktop; each overlay
// page covers one monitor and draws in its own CSS pixels.
import type { Pt } from '../../shared/scene/sceneDraw'

export type { Pt }

export interface Origin {
  x: number
  y: number
  s: number
}
export interface Size {
  w: number
  h: number
}
export interface Box {
  x: number
  y: number
  w: number
  h: number
}

const EDGE = 2

function numberOr(text: string | null, fallback: number): number {
  if (text === null || text.trim() === '') return fallback
  const n = Number(text)
  return Number.isFinite(n) ? n : fallback
}

export function originFromQuery(search: string): Origin {
  const q = new URLSearchParams(search)
  const s = numberOr(q.get('s'), 1)
  return { x: numberOr(q.get('x'), 0), y: numberOr(q.get('y'), 0), s: s > 0 ? s : 1 }
}

export function toPage(o: Origin, X: number, Y: number): Pt {
  return { x: (X - o.x) / o.s, y: (Y - o.y) / o.s }
}

export function onPage(p: Pt, size: Size): boolean {
  return p.x >= -EDGE && p.x <= size.w + EDGE && p.y >= -EDGE && p.y <= size.h + EDGE
}

export function boxToPage(o: Origin, r: Box): Box {
  const at = toPage(o, r.x, r.y)
  return { x: at.x, y: at.y, w: r.w / o.s, h: r.h / o.s }
}

export function centre(b: Box): Pt {
  return { x: b.x + b.w / 2, y: b.y + b.h / 2 }
}

export function distance(a: Pt, b: Pt): number {
  return Math.hypot(a.x - b.x, a.y - b.y)
}

function finite(v: unknown): v is number {
  return typeof v === 'number' && Number.isFinite(v)
}

// A rectangle whose four values are not all finite numbers counts as none.
export function readBox(v: unknown): Box | null {
  if (!v || typeof v !== 'object') return null
  const r = v as Record<string, unknown>
  return finite(r.x) && finite(r.y) && finite(r.w) && finite(r.h) ? { x: r.x, y: r.y, w: r.w, h: r.h } : null
}

export function readPoint(v: unknown): Pt | null {
  if (Array.isArray(v)) return finite(v[0]) && finite(v[1]) ? { x: v[0], y: v[1] } : null
  if (!v || typeof v !== 'object') return null
  const r = v as Record<string, unknown>
  return finite(r.x) && finite(r.y) ? { x: r.x, y: r.y } : null
}

// The pen region goes back to the program in physical screen pixels.
export function strokeRegion(o: Origin, points: readonly Pt[]): Box | null {
  if (points.length === 0) return null
  const xs = points.map((p) => p.x)
  const ys = points.map((p) => p.y)
  const minX = Math.min(...xs)
  const minY = Math.min(...ys)
  return {
    x: o.x + minX * o.s,
    y: o.y + minY * o.s,
    w: (Math.max(...xs) - minX) * o.s,
    h: (Math.max(...ys) - minY) * o.s,
  }
}

export interface SceneMap {
  ox: number
  oy: number
  scale: number
}

export function readMap(v: unknown): SceneMap | null {
  if (!v || typeof v !== 'object') return null
  const m = v as Record<string, unknown>
  return finite(m.ox) && finite(m.oy) && finite(m.scale) && m.scale > 0 ? { ox: m.ox, oy: m.oy, scale: m.scale } : null
}

// The monitor holding the screenshot's top-left corner draws the scene.
export function mapOnMonitor(o: Origin, size: Size, m: SceneMap): boolean {
  return m.ox >= o.x - EDGE && m.oy >= o.y - EDGE && m.ox < o.x + size.w * o.s && m.oy < o.y + size.h * o.s
}

export interface SceneTransform {
  tx: (a: number, b: number) => Pt
  ts: (l: number) => number
}

// Screenshot pixels -> screen pixels -> this page's pixels.
export function sceneTransform(o: Origin, m: SceneMap): SceneTransform {
  return {
    tx: (a, b) => toPage(o, m.ox + a / m.scale, m.oy + b / m.scale),
    ts: (l) => l / (m.scale * o.s),
  }
}
