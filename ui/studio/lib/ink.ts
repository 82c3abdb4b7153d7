// Neat ink: every finished pen stroke is smoothed, and strokes that look
// like writing are read and replaced by typed text.

import type { Box, Point, StrokeItem } from './items'
import { itemBox, unionBox } from './items'

const round = (v: number) => Math.round(v * 100) / 100

function average(pts: Point[]): Point[] {
  return pts.map((p, i) =>
    i === 0 || i === pts.length - 1 ? p : [(pts[i - 1][0] + 2 * p[0] + pts[i + 1][0]) / 4, (pts[i - 1][1] + 2 * p[1] + pts[i + 1][1]) / 4],
  )
}

// Each segment becomes its quarter and three-quarter points; the ends stay.
function chaikin(pts: Point[]): Point[] {
  const out: Point[] = [pts[0]]
  for (let i = 1; i < pts.length; i++) {
    const [a, b] = [pts[i - 1], pts[i]]
    out.push([0.75 * a[0] + 0.25 * b[0], 0.75 * a[1] + 0.25 * b[1]], [0.25 * a[0] + 0.75 * b[0], 0.25 * a[1] + 0.75 * b[1]])
  }
  out.push(pts[pts.length - 1])
  return out
}

function lineDistance(p: Point, a: Point, b: Point): number {
  const dx = b[0] - a[0],
    dy = b[1] - a[1]
  const len = Math.hypot(dx, dy)
  if (!len) return Math.hypot(p[0] - a[0], p[1] - a[1])
  return Math.abs(dy * p[0] - dx * p[1] + b[0] * a[1] - b[1] * a[0]) / len
}

// Ramer-Douglas-Peucker, without recursion so a long stroke cannot overflow.
export function simplify(pts: Point[], tolerance: number): Point[] {
  if (pts.length < 3) return pts
  const keep = new Array<boolean>(pts.length).fill(false)
  keep[0] = keep[pts.length - 1] = true
  const spans: [number, number][] = [[0, pts.length - 1]]
  while (spans.length) {
    const [lo, hi] = spans.pop()!
    let worst = -1,
      at = -1
    for (let i = lo + 1; i < hi; i++) {
      const d = lineDistance(pts[i], pts[lo], pts[hi])
      if (d > worst) [worst, at] = [d, i]
    }
    if (at >= 0 && worst > tolerance) {
      keep[at] = true
      spans.push([lo, at], [at, hi])
    }
  }
  return pts.filter((_, i) => keep[i])
}

export function smoothStroke(pts: Point[], width: number): Point[] {
  if (pts.length < 4) return pts
  const smoothed = simplify(chaikin(chaikin(average(pts))), Math.max(0.25, 0.08 * width))
  return smoothed.map(([x, y]) => [round(x), round(y)])
}

// Whether the strokes together look like writing rather than a mark or a drawing.
export function looksLikeWriting(strokes: StrokeItem[]): Box | null {
  const bounds = unionBox(strokes.map(itemBox))
  if (!bounds) return null
  if (bounds.w < 14 && bounds.h < 14) return null
  if (bounds.w > 2400 || bounds.h > 900) return null
  const points = strokes.reduce((n, s) => n + s.pts.length, 0)
  if (strokes.length < 2 && points < 12) return null
  return bounds
}

// Where the typed text goes and how big it is, for the bounds of the writing.
export function tidiedPlacement(bounds: Box, text: string): { x: number; y: number; size: number } {
  const lines = Math.max(1, text.split('\n').length)
  const size = Math.min(120, Math.max(14, Math.round((bounds.h / lines) * 0.78)))
  return { x: bounds.x, y: bounds.y + Math.max(0, (bounds.h / lines - 1.3 * size) / 2), size }
}

// The scale of the picture that is sent to be read.
export function readingScale(bounds: Box): number {
  return Math.min(3, 1200 / bounds.w, 360 / bounds.h)
}

export const TIDIED_NOTICE = 'Tidied your writing. Ctrl+Z brings your own handwriting back.'

export function neatTitle(tidy: boolean): string {
  return tidy
    ? 'Neat writing is ON: your handwriting is tidied a moment after you stop writing (Undo brings it back). Click to switch off.'
    : 'Neat writing is OFF. Click to tidy handwriting automatically.'
}

// A failed reading stays quiet unless it is about the user's allowance.
export function readingFailureShown(message: string): boolean {
  return /allowance|quota/i.test(message)
}

// Text wrapped at `width` characters a line, words kept whole where they fit.
export function wrapText(text: string, width: number): string {
  const out: string[] = []
  for (const para of text.split('\n')) {
    let line = ''
    for (const word of para.split(/\s+/).filter(Boolean)) {
      if (line && line.length + 1 + word.length > width) {
        out.push(line)
        line = ''
      }
      line = line ? `${line} ${word}` : word
    }
    out.push(line)
  }
  return out.join('\n')
}
