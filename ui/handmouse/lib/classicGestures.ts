// The classic scheme: the index fingertip points, a thumb-index pinch clicks
// and drags, three fingers scroll, other finger pinches have meanings of their own.
import { distance, type HandFeatures, type Point } from './handFeatures'
import { CircleTrail } from './circle'
import type { GestureEvent, Recogniser, Stamp } from './gestureEvent'
import { PalmZoom, ThumbAnswer } from './twoHands'

const PINCH_ON = 0.32
const PINCH_HOLD = 0.5
const TAP_MS = 320
const TAP_MOVE = 0.035
const DOUBLE_MS = 450
const DOUBLE_MOVE = 0.05
const MID_ON = 0.3
const MID_HOLD = 0.45
const RIGHT_MS = 450
const RIGHT_MOVE = 0.04
const SCROLL_STEP = 0.003
const SCROLL_LOSS_MS = 150
const TALK_ON_MS = 400
const TALK_LOSS_MS = 220
const THUMB_MS = 500
const HALT_MS = 1100
const HALT_MOVE = 0.03
const SELECT_MS = 600
const SELECT_STILL = 0.022
const SELECT_REARM = 0.045
const SWIPE_WINDOW_MS = 320
const SWIPE_SPACING_MS = 650
const SWIPE_X = 0.24
const SWIPE_Y = 0.26
const FIST_MS = 1000

interface Moving extends Stamp {
  moved: number
}

interface Talk {
  t: number
  on: boolean
  lost: number | null
}

interface Still extends Stamp {
  fired: boolean
}

export class ClassicState {
  mode: 'idle' | 'grab' | 'two' = 'idle'
  grabAt: Point = { x: 0, y: 0 }
  tap: Moving | null = null
  lastTap: Stamp | null = null
  pull: { d0: number; at: Point } | null = null
  mid: Moving | null = null
  scroll: { palm: Point; tip: Point; lost: number | null } | null = null
  talk: Talk | null = null
  haltBlocked = false
  thumb = new ThumbAnswer(THUMB_MS)
  halt: Still | null = null
  circle = new CircleTrail()
  zoom = new PalmZoom()
  still: Still | null = null
  swipe: Stamp[] = []
  lastSwipe = -Infinity
  fistSince: number | null = null
  fistFired = false
}

const at = (p: Point) => ({ x: p.x, y: p.y })

function updatePinch(hands: HandFeatures[]): HandFeatures[] {
  for (const h of hands) h.pinch = h.pinchD < (h.pinch ? PINCH_HOLD : PINCH_ON)
  return hands.filter((h) => h.pinch)
}

function twoHandPull(st: ClassicState, pinching: HandFeatures[], out: GestureEvent[]): void {
  if (pinching.length !== 2) {
    if (st.pull) out.push({ type: 'pullend', ...st.pull.at })
    st.pull = null
    return
  }
  const [a, b] = pinching
  const d = distance(a.pinchAt, b.pinchAt)
  const mid = { x: (a.pinchAt.x + b.pinchAt.x) / 2, y: (a.pinchAt.y + b.pinchAt.y) / 2 }
  if (!st.pull) {
    // A drag in progress lets go first, so no button stays pressed through the pull.
    if (st.mode === 'grab') out.push({ type: 'grabend', ...st.grabAt })
    st.tap = null
    st.pull = { d0: d, at: mid }
    out.push({ type: 'pullstart', ...mid })
  }
  st.pull.at = mid
  out.push({ type: 'pull', amount: d - st.pull.d0, dist: d, ...mid })
  st.mode = 'two'
}

function endGrab(st: ClassicState, now: number, out: GestureEvent[]): void {
  st.mode = 'idle'
  out.push({ type: 'grabend', ...st.grabAt })
  const tap = st.tap
  st.tap = null
  if (!tap || now - tap.t >= TAP_MS || tap.moved >= TAP_MOVE) return
  const prev = st.lastTap
  if (prev && now - prev.t < DOUBLE_MS && distance(prev, tap) < DOUBLE_MOVE) {
    out.push({ type: 'tap', x: prev.x, y: prev.y }, { type: 'doubletap', x: prev.x, y: prev.y })
    st.lastTap = null
  } else {
    out.push({ type: 'tap', x: tap.x, y: tap.y })
    st.lastTap = { x: tap.x, y: tap.y, t: now }
  }
}

function grabAndTap(st: ClassicState, pinching: HandFeatures[], now: number, out: GestureEvent[]): void {
  if (pinching.length === 1 && st.mode !== 'two') {
    const g = pinching[0].pinchAt
    if (st.mode === 'grab') {
      if (st.tap) st.tap.moved = Math.max(st.tap.moved, distance(g, st.tap))
      out.push({ type: 'grab', x: g.x, y: g.y, dx: g.x - st.grabAt.x, dy: g.y - st.grabAt.y })
    } else {
      st.mode = 'grab'
      st.tap = { x: g.x, y: g.y, t: now, moved: 0 }
      out.push({ type: 'grabstart', x: g.x, y: g.y })
    }
    st.grabAt = at(g)
  } else if (st.mode === 'grab') {
    endGrab(st, now, out)
  }
}

function rightClick(st: ClassicState, lone: HandFeatures | null, now: number, out: GestureEvent[]): void {
  const free = !!lone && !lone.pinch && lone.pinchD > 0.5
  const pinching = free && (st.mid ? lone!.midPinchD < MID_HOLD : lone!.midPinchD < MID_ON && !lone!.point && lone!.ringPinchD > 0.35)
  if (pinching) {
    const tip = lone!.tip
    if (!st.mid) st.mid = { x: tip.x, y: tip.y, t: now, moved: 0 }
    else st.mid.moved = Math.max(st.mid.moved, distance(tip, st.mid))
    return
  }
  const m = st.mid
  if (!m) return
  st.mid = null
  if (free && lone!.midPinchD > MID_HOLD && now - m.t < RIGHT_MS && m.moved < RIGHT_MOVE) {
    out.push({ type: 'rightclick', x: m.x, y: m.y })
  }
}

function threeFingerScroll(st: ClassicState, hands: HandFeatures[], lone: HandFeatures | null, now: number, out: GestureEvent[]): void {
  const hand = lone && lone.three && !lone.pinch ? lone : null
  if (hand) {
    if (!st.scroll) {
      st.scroll = { palm: at(hand.palm), tip: at(hand.tip), lost: null }
      out.push({ type: 'scrollstart', ...at(hand.tip) })
      return
    }
    st.scroll.lost = null
    st.scroll.tip = at(hand.tip)
    const dx = hand.palm.x - st.scroll.palm.x
    const dy = hand.palm.y - st.scroll.palm.y
    if (Math.abs(dx) > SCROLL_STEP || Math.abs(dy) > SCROLL_STEP) {
      out.push({ type: 'scroll', dx, dy, ...at(hand.tip) })
      st.scroll.palm = at(hand.palm)
    }
    return
  }
  if (!st.scroll) return
  if (st.scroll.lost === null) st.scroll.lost = now
  if (hands.length === 0 || hands[0].pinch || now - st.scroll.lost > SCROLL_LOSS_MS) {
    out.push({ type: 'scrollend', ...st.scroll.tip })
    st.scroll = null
  }
}

function talks(st: ClassicState, lone: HandFeatures | null): boolean {
  if (!lone || lone.pinch || lone.pinchD <= 0.5) return false
  if (st.talk) return lone.ringPinchD < 0.45 && lone.midPinchD > 0.35
  return (
    lone.ringPinchD < 0.3 && lone.midPinchD > 0.45 && !lone.two && !lone.three && !lone.point && !lone.fingers.ring && lone.fingers.pinky
  )
}

function talk(st: ClassicState, lone: HandFeatures | null, now: number, out: GestureEvent[]): void {
  if (talks(st, lone)) {
    if (!st.talk) {
      st.talk = { t: now, on: false, lost: null }
      return
    }
    st.talk.lost = null
    if (!st.talk.on && now - st.talk.t > TALK_ON_MS) {
      st.talk.on = true
      out.push({ type: 'talkstart' })
    }
    return
  }
  const t = st.talk
  if (!t) return
  if (t.lost === null) t.lost = now
  if (t.on && now - t.lost <= TALK_LOSS_MS) return
  if (t.on) {
    out.push({ type: 'talkend' })
    // The hand that let go of the talk is often still open: that is no stop.
    st.haltBlocked = true
  }
  st.talk = null
}

function halt(st: ClassicState, lone: HandFeatures | null, now: number, out: GestureEvent[]): void {
  if (lone && lone.open && !lone.pinch && !st.talk && !st.mid && !st.thumb.running && !st.haltBlocked) {
    const p = lone.palm
    if (!st.halt || distance(p, st.halt) > HALT_MOVE) st.halt = { x: p.x, y: p.y, t: now, fired: false }
    else if (!st.halt.fired && now - st.halt.t > HALT_MS) {
      st.halt.fired = true
      out.push({ type: 'stop' })
    }
    return
  }
  st.halt = null
  if (!(lone && lone.open) && !st.talk) st.haltBlocked = false
}

function pointing(st: ClassicState, first: HandFeatures | undefined, now: number, out: GestureEvent[]): void {
  if (first && !first.pinch && first.point) {
    const tip = first.tip
    const s = st.still
    const d = s ? distance(tip, s) : Infinity
    if (s && d < SELECT_STILL) {
      if (!s.fired && now - s.t > SELECT_MS) {
        s.fired = true
        out.push({ type: 'select', ...at(tip) })
      }
    } else if (!(s && s.fired && d <= SELECT_REARM)) {
      st.still = { x: tip.x, y: tip.y, t: now, fired: false }
    }
    const cur = st.still!
    out.push({ type: 'point', ...at(tip), hold: cur.fired ? 0 : Math.min(1, (now - cur.t) / SELECT_MS) })
  } else {
    st.still = null
  }
  if (first && !first.pinch && first.two) out.push({ type: 'laser', ...at(first.mid) })
}

function swipe(st: ClassicState, hands: HandFeatures[], now: number, out: GestureEvent[]): void {
  const hand = st.talk ? undefined : hands.find((h) => h.open && !h.pinch)
  if (!hand) {
    st.swipe = []
    return
  }
  st.swipe.push({ ...at(hand.palm), t: now })
  st.swipe = st.swipe.filter((p) => now - p.t < SWIPE_WINDOW_MS)
  const dx = hand.palm.x - st.swipe[0].x
  const dy = hand.palm.y - st.swipe[0].y
  if (now - st.lastSwipe <= SWIPE_SPACING_MS || (Math.abs(dx) <= SWIPE_X && Math.abs(dy) <= SWIPE_Y)) return
  const dir = Math.abs(dx) >= Math.abs(dy) ? (dx > 0 ? 'right' : 'left') : dy > 0 ? 'down' : 'up'
  out.push({ type: 'swipe', dir, ...at(hand.palm) })
  st.lastSwipe = now
  st.swipe = []
}

function fist(st: ClassicState, hands: HandFeatures[], now: number, out: GestureEvent[]): void {
  if (hands.length !== 1 || !hands[0].fist) {
    st.fistSince = null
    st.fistFired = false
    return
  }
  if (st.fistSince === null) st.fistSince = now
  if (!st.fistFired && now - st.fistSince > FIST_MS) {
    st.fistFired = true
    out.push({ type: 'fist' })
  }
}

// One frame's events; also sets each hand's `pinch` (which arrives holding its track's last value).
export function gestures(hands: HandFeatures[], st: ClassicState, now: number): GestureEvent[] {
  const out: GestureEvent[] = []
  const pinching = updatePinch(hands)
  twoHandPull(st, pinching, out)
  grabAndTap(st, pinching, now, out)
  const lone = hands.length === 1 ? hands[0] : null
  rightClick(st, lone, now, out)
  threeFingerScroll(st, hands, lone, now, out)
  talk(st, lone, now, out)
  st.thumb.step(lone?.thumbUp ? 'up' : lone?.thumbDown ? 'down' : null, now, out)
  halt(st, lone, now, out)
  if (lone && lone.point && !lone.pinch) {
    const box = st.circle.add(lone.tip, now)
    if (box) out.push({ type: 'circle', ...box })
  } else {
    st.circle.clear()
  }
  if (pinching.length === 0 && st.mode === 'two') st.mode = 'idle'
  if (hands.length === 2 && hands.every((h) => h.open && !h.pinch)) {
    st.zoom.step(hands[0], hands[1], out)
    st.swipe = []
    return out
  }
  st.zoom.end(out)
  pointing(st, hands[0], now, out)
  swipe(st, hands, now, out)
  fist(st, hands, now, out)
  if (hands.length === 0) out.push({ type: 'none' })
  return out
}

export function classicRecogniser(): Recogniser {
  const st = new ClassicState()
  return {
    pick: (hands, now) => gestures(hands, st, now),
    holding: () => st.mode === 'grab' || st.pull !== null,
    running: () => !!st.talk || st.mode === 'grab' || st.pull !== null || !!st.scroll || st.zoom.running || !!st.mid,
  }
}
