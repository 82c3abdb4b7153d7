import { distance, type Box, type Pt, type Size } from './geometry'

export const OFF_SCREEN: Pt = { x: -100, y: -100 }

export interface Flight {
  from: Pt
  to: Pt
  ctrl: Pt
  start: number
  dur: number
}

export const BUDDY_HALF = 16
// The ring's corner marks reach 13 px outside the box; a small gap past them.
const RING_REACH = 13
const GAP = 3
const AWAY = RING_REACH + GAP + BUDDY_HALF

function fits(p: Pt, page: Size): boolean {
  return p.x - BUDDY_HALF >= 0 && p.y - BUDDY_HALF >= 0 && p.x + BUDDY_HALF <= page.w && p.y + BUDDY_HALF <= page.h
}

// Beside the ring, never on what it rings: right of its lower corner, else
// left, else below or above; whatever the box's size.
export function perchBeside(box: Box, page: Size): Pt {
  const low = box.y + box.h + RING_REACH - BUDDY_HALF
  const right = Math.min(box.x + box.w - RING_REACH + BUDDY_HALF, page.w - BUDDY_HALF)
  const candidates: Pt[] = [
    { x: box.x + box.w + AWAY, y: low },
    { x: box.x - AWAY, y: low },
    { x: right, y: box.y + box.h + AWAY },
    { x: right, y: box.y - AWAY },
  ]
  return candidates.find((p) => fits(p, page)) ?? candidates[0]
}

// With a box pointed the mascot perches beside it, else trails the pointer.
export function buddyTarget(lock: { perch: Pt } | null, cursor: Pt | null): Pt | null {
  if (lock) return { ...lock.perch }
  if (cursor) return { x: cursor.x + 20, y: cursor.y + 18 }
  return null
}

// Null means jump: the mascot is already there or comes in from off-screen.
export function planFlight(from: Pt, to: Pt, now: number): Flight | null {
  const d = distance(from, to)
  if (d < 6 || from.x < -50) return null
  const lift = Math.min(90, 20 + d * 0.1)
  return {
    from,
    to,
    ctrl: { x: (from.x + to.x) / 2, y: Math.min(from.y, to.y) - lift },
    start: now,
    dur: Math.min(320, 140 + d * 0.12),
  }
}

export function easeInOutCubic(t: number): number {
  return t < 0.5 ? 4 * t * t * t : 1 - Math.pow(-2 * t + 2, 3) / 2
}

export function flightAt(f: Flight, now: number): { at: Pt; done: boolean } {
  const raw = f.dur > 0 ? (now - f.start) / f.dur : 1
  if (raw >= 1) return { at: f.to, done: true }
  const t = easeInOutCubic(Math.max(0, raw))
  const u = 1 - t
  return {
    at: {
      x: u * u * f.from.x + 2 * u * t * f.ctrl.x + t * t * f.to.x,
      y: u * u * f.from.y + 2 * u * t * f.ctrl.y + t * t * f.to.y,
    },
    done: false,
  }
}

// One animation frame of following: close 60 % of the gap, settle within 0.5 px.
export function followStep(at: Pt, target: Pt): { at: Pt; settled: boolean } {
  if (distance(at, target) <= 0.5) return { at: target, settled: true }
  return { at: { x: at.x + (target.x - at.x) * 0.6, y: at.y + (target.y - at.y) * 0.6 }, settled: false }
}
