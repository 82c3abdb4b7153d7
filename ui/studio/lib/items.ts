// The studio board's items and the geometry they share: ids, bounds, hit
// tests, placement in free space and the view that shows an area.

import type { SceneShape } from '../../shared/scene/scene'
import { cutChars } from '../../shared/bridge/text'

export type Point = [number, number]
export interface View {
  x: number
  y: number
  z: number
}
export interface Box {
  x: number
  y: number
  w: number
  h: number
}

export type EmbedType = 'scene' | 'episode' | 'model' | 'deck' | 'card'

interface ItemBase {
  id: string
  ai?: boolean
  born?: number
}
export interface StrokeItem extends ItemBase {
  kind: 'stroke'
  pts: Point[]
  color: string
  w: number
  hl?: boolean
}
export interface ShapeItem extends ItemBase {
  kind: 'shape'
  t: 'rect' | 'ellipse' | 'arrow' | 'line' | 'highlight'
  x: number
  y: number
  w: number
  h: number
  color: string
  lw: number
  label?: string
  fs?: number
}
export interface TextItem extends ItemBase {
  kind: 'text'
  x: number
  y: number
  text: string
  size: number
  color: string
  hand?: boolean
  bold?: boolean
  dictated?: boolean
  tidied?: boolean
}
export interface ImageItem extends ItemBase {
  kind: 'image'
  x: number
  y: number
  w: number
  h: number
  src: string
  name: string
}
export interface EmbedItem extends ItemBase {
  kind: 'embed'
  type: EmbedType
  x: number
  y: number
  w: number
  h: number
  title: string
  scene?: unknown
  model?: unknown
  req?: string
  streaming?: boolean
  failed?: string
  slides?: string[]
  file?: string
  card?: unknown
  played?: boolean
  frozen?: boolean
  engine?: 'blender'
  created?: boolean
  upgrading?: boolean
}
export type Item = StrokeItem | ShapeItem | TextItem | ImageItem | EmbedItem

export const ZOOM_MIN = 0.08
export const ZOOM_MAX = 6
export const EMBED_SIZES: Record<EmbedType, [number, number]> = {
  scene: [920, 620],
  episode: [1040, 640],
  model: [900, 660],
  deck: [1000, 620],
  card: [440, 250],
}
export const EMBED_MIN: [number, number] = [260, 180]
export const PALETTE = ['#EEF1FA', '#40D4FF', '#9668FF', '#FF6AD5', '#3FCF8E', '#F2B84B', '#FF5A6E', '#14162B']
export const WIDTHS = [2, 4, 8]
export const SCENE_COLOURS: Record<string, string> = {
  cyan: '#40D4FF',
  violet: '#9668FF',
  green: '#3FCF8E',
  amber: '#F2B84B',
  pink: '#FF6AD5',
  white: '#EEF1FA',
  red: '#FF5A6E',
}

let counter = 0
export function newId(now: number = Date.now()): string {
  counter += 1
  return `i${now.toString(36)}${counter}`
}

export const clampZoom = (z: number, min = ZOOM_MIN) => Math.min(ZOOM_MAX, Math.max(min, z))

export function itemBox(it: Item): Box {
  if (it.kind === 'stroke') {
    if (!it.pts.length) return { x: 0, y: 0, w: 0, h: 0 }
    let [x0, y0] = it.pts[0]
    let [x1, y1] = it.pts[0]
    for (const [x, y] of it.pts) {
      x0 = Math.min(x0, x)
      y0 = Math.min(y0, y)
      x1 = Math.max(x1, x)
      y1 = Math.max(y1, y)
    }
    const pad = it.w / 2
    return { x: x0 - pad, y: y0 - pad, w: x1 - x0 + 2 * pad, h: y1 - y0 + 2 * pad }
  }
  if (it.kind === 'text') {
    const lines = it.text.split('\n')
    const longest = Math.max(1, ...lines.map((l) => l.length))
    return { x: it.x, y: it.y, w: longest * it.size * 0.56, h: lines.length * it.size * 1.3 }
  }
  // Shapes may have a negative width or height.
  return { x: Math.min(it.x, it.x + it.w), y: Math.min(it.y, it.y + it.h), w: Math.abs(it.w), h: Math.abs(it.h) }
}

export function unionBox(boxes: Box[]): Box | null {
  if (!boxes.length) return null
  let x0 = Infinity,
    y0 = Infinity,
    x1 = -Infinity,
    y1 = -Infinity
  for (const b of boxes) {
    x0 = Math.min(x0, b.x)
    y0 = Math.min(y0, b.y)
    x1 = Math.max(x1, b.x + b.w)
    y1 = Math.max(y1, b.y + b.h)
  }
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 }
}

function segmentDistance(p: Point, a: Point, b: Point): number {
  const dx = b[0] - a[0],
    dy = b[1] - a[1]
  const len = dx * dx + dy * dy
  const t = len ? Math.max(0, Math.min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len)) : 0
  return Math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy)
}

export function hits(it: Item, p: Point, tolerance: number): boolean {
  if (it.kind === 'stroke') {
    const reach = it.w / 2 + tolerance
    if (it.pts.length === 1) return Math.hypot(p[0] - it.pts[0][0], p[1] - it.pts[0][1]) <= reach
    for (let i = 1; i < it.pts.length; i++) if (segmentDistance(p, it.pts[i - 1], it.pts[i]) <= reach) return true
    return false
  }
  if (it.kind === 'shape' && (it.t === 'arrow' || it.t === 'line')) {
    return segmentDistance(p, [it.x, it.y], [it.x + it.w, it.y + it.h]) <= it.lw / 2 + tolerance
  }
  const b = itemBox(it)
  return p[0] >= b.x - tolerance && p[0] <= b.x + b.w + tolerance && p[1] >= b.y - tolerance && p[1] <= b.y + b.h + tolerance
}

// The topmost item under the point.
export function itemAt(items: Item[], p: Point, tolerance: number): Item | null {
  for (let i = items.length - 1; i >= 0; i--) if (hits(items[i], p, tolerance)) return items[i]
  return null
}

const overlaps = (a: Box, b: Box, gap: number) =>
  a.x < b.x + b.w + gap && b.x < a.x + a.w + gap && a.y < b.y + b.h + gap && b.y < a.y + a.h + gap

// Where a new w x h block goes: the first cell of a 60 x 4 grid from the
// items' top-left corner that keeps 55 units clear of everything, else below
// the lowest item; on an empty board, the middle of what is in view.
export function freeSpace(items: Item[], w: number, h: number, visible: Box): Point {
  const all = unionBox(items.map(itemBox))
  if (!all) return [visible.x + (visible.w - w) / 2, Math.max(visible.y + 30, visible.y + (visible.h - h) / 2)]
  const boxes = items.map(itemBox)
  for (let row = 0; row < 60; row++) {
    for (let col = 0; col < 4; col++) {
      const cell = { x: all.x + col * (w + 110), y: all.y + row * (h + 110), w, h }
      if (!boxes.some((b) => overlaps(cell, b, 55))) return [cell.x, cell.y]
    }
  }
  return [all.x, all.y + all.h + 110]
}

// The view that frames an area of the board on a canvas of cw x ch.
export function viewFor(area: Box, cw: number, ch: number, minZoom = 0.25): View {
  const z = Math.max(minZoom, Math.min(1.25, cw / (area.w + 150), ch / (area.h + 230)))
  return { x: area.x + area.w / 2 - cw / 2 / z, y: area.y + area.h / 2 - ch / 2 / z - 30 / z, z }
}

export function visibleBox(view: View, cw: number, ch: number): Box {
  return { x: view.x, y: view.y, w: cw / view.z, h: ch / view.z }
}

// A scene shape drawn on the board at origin (ox, oy), its units divided by s.
export function shapeToItem(sh: SceneShape, ox: number, oy: number, s: number, fallback = '#40D4FF'): Item | null {
  const n = (k: string, d = 0) => (typeof sh[k] === 'number' && Number.isFinite(sh[k]) ? (sh[k] as number) : d)
  const X = (v: number) => ox + v / s
  const Y = (v: number) => oy + v / s
  const color = (typeof sh.c === 'string' && SCENE_COLOURS[sh.c]) || fallback
  const base = { id: newId(), ai: true as const }
  switch (sh.t) {
    case 'box': {
      const label = typeof sh.text === 'string' && sh.text ? { label: sh.text, fs: 19.2 / s } : {}
      return { ...base, kind: 'shape', t: 'rect', x: X(n('x')), y: Y(n('y')), w: n('w') / s, h: n('h') / s, color, lw: 3, ...label }
    }
    case 'circle': {
      const r = n('r', 30)
      return { ...base, kind: 'shape', t: 'ellipse', x: X(n('x') - r), y: Y(n('y') - r), w: (2 * r) / s, h: (2 * r) / s, color, lw: 3 }
    }
    case 'highlight':
      return {
        ...base,
        kind: 'shape',
        t: 'highlight',
        x: X(n('x')),
        y: Y(n('y')),
        w: n('w') / s,
        h: n('h') / s,
        color: (typeof sh.c === 'string' && SCENE_COLOURS[sh.c]) || '#F2B84B',
        lw: 3,
      }
    case 'arrow':
    case 'line':
      return {
        ...base,
        kind: 'shape',
        t: sh.t,
        x: X(n('x')),
        y: Y(n('y')),
        w: (n('x2') - n('x')) / s,
        h: (n('y2') - n('y')) / s,
        color,
        lw: 3,
      }
    case 'text': {
      const size = Math.min(44, Math.max(14, n('size', 20))) / s
      return { ...base, kind: 'text', x: X(n('x')), y: Y(n('y')), text: cutChars(String(sh.text ?? ''), 300), size, color, hand: true }
    }
    case 'curve': {
      const pts = (Array.isArray(sh.pts) ? sh.pts : []).slice(0, 200).map((p) => [X(p[0]), Y(p[1])] as Point)
      return pts.length < 2 ? null : { ...base, kind: 'stroke', pts, color, w: 3.9 / s }
    }
    case 'dot':
      return { ...base, kind: 'shape', t: 'ellipse', x: X(n('x')) - 5, y: Y(n('y')) - 5, w: 10, h: 10, color, lw: 6 }
    default:
      return null
  }
}
