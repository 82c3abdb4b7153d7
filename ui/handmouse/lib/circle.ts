import type { Point } from './handFeatures'

export interface CircleBox {
  x0: number
  y0: number
  x1: number
  y1: number
}

const MIN_POINTS = 12
const MIN_SIDE = 0.06
const MAX_ASPECT = 3
// A little less than a full turn, so a hurried circle still counts.
const MIN_TURN = 5.75
const CLOSE_FRACTION = 0.35

function wrap(a: number): number {
  while (a > Math.PI) a -= 2 * Math.PI
  while (a < -Math.PI) a += 2 * Math.PI
  return a
}

export function detectCircle(trail: Point[]): CircleBox | null {
  if (trail.length < MIN_POINTS) return null
  const xs = trail.map((p) => p.x)
  const ys = trail.map((p) => p.y)
  const box = { x0: Math.min(...xs), y0: Math.min(...ys), x1: Math.max(...xs), y1: Math.max(...ys) }
  const w = box.x1 - box.x0
  const h = box.y1 - box.y0
  if (w < MIN_SIDE || h < MIN_SIDE || w / h > MAX_ASPECT || h / w > MAX_ASPECT) return null
  const cx = xs.reduce((a, b) => a + b, 0) / trail.length
  const cy = ys.reduce((a, b) => a + b, 0) / trail.length
  let turn = 0
  let prev = Math.atan2(trail[0].y - cy, trail[0].x - cx)
  for (const p of trail.slice(1)) {
    const a = Math.atan2(p.y - cy, p.x - cx)
    turn += wrap(a - prev)
    prev = a
  }
  const first = trail[0]
  const last = trail[trail.length - 1]
  const closed = Math.hypot(last.x - first.x, last.y - first.y) < CLOSE_FRACTION * Math.max(w, h)
  return Math.abs(turn) > MIN_TURN && closed ? box : null
}

// The air-drawn trail of one pointing finger: a circle found in it, at most one per spacing.
const TRAIL_MS = 1400
const CIRCLE_SPACING_MS = 1200

export class CircleTrail {
  private points: Array<Point & { t: number }> = []
  private last = -Infinity

  add(p: Point, now: number): CircleBox | null {
    this.points.push({ x: p.x, y: p.y, t: now })
    this.points = this.points.filter((q) => now - q.t < TRAIL_MS)
    const box = detectCircle(this.points)
    if (!box || now - this.last <= CIRCLE_SPACING_MS) return null
    this.last = now
    this.points = []
    return box
  }

  clear(): void {
    this.points = []
  }
}
