// The simple scheme: the open palm points, holding still clicks, a fist
// drags, a peace sign scrolls.
import { distance, type HandFeatures, type Point } from './handFeatures'
import { CircleTrail } from './circle'
import type { GestureEvent, Recogniser, Stamp } from './gestureEvent'
import { PalmZoom, ThumbAnswer } from './twoHands'

const POSE_FRAMES = 3
const KEYBOARD_FRAMES = 3
const KEYBOARD_MS = 1000
const PEACE_START = 0.03
const PEACE_STEP = 0.002
const PEACE_HOLD_MS = 1000
const THUMB_MS = 600
const PINCH_ON = 0.3
const PINCH_HOLD = 0.5
const PINCH_TAP_MS = 350
const PINCH_TAP_MOVE = 0.03
const HOLD_MS = 1000
const HOLD_STILL = 0.025
const HOLD_REARM = 0.05

type Pose = 'up' | 'down' | 'fist' | 'peace' | 'hand'

interface Peace extends Stamp {
  scrolling: boolean
  fired: boolean
  prev: Point
}

interface Still extends Stamp {
  fired: boolean
}

export class SimpleState {
  zoom = new PalmZoom()
  kbFrames = 0
  kbSince: number | null = null
  kbFired = false
  rawPose: Pose | null = null
  rawFrames = 0
  pose: Pose = 'hand'
  drag: Point | null = null
  peace: Peace | null = null
  thumb = new ThumbAnswer(THUMB_MS)
  pinch: Stamp | null = null
  circle = new CircleTrail()
  still: Still | null = null
}

const at = (p: Point) => ({ x: p.x, y: p.y })
const anyFinger = (h: HandFeatures) => h.fingers.index || h.fingers.middle || h.fingers.ring || h.fingers.pinky

// Ends a running fist drag and peace scroll, except the pose kept.
export function sEnd(st: SimpleState, out: GestureEvent[], keep: '' | 'fist' | 'peace'): void {
  if (keep !== 'fist' && st.drag) {
    out.push({ type: 'grabend', ...st.drag })
    st.drag = null
  }
  if (keep !== 'peace' && st.peace) {
    if (st.peace.scrolling) out.push({ type: 'scrollend', ...st.peace.prev })
    st.peace = null
  }
}

function rawPose(h: HandFeatures): Pose {
  if (h.thumbUp) return 'up'
  if (h.thumbDown) return 'down'
  if (!anyFinger(h)) return 'fist'
  return h.two ? 'peace' : 'hand'
}

// A pose counts once it has been seen for a few frames in a row.
function steadyPose(st: SimpleState, h: HandFeatures): Pose {
  const raw = rawPose(h)
  st.rawFrames = raw === st.rawPose ? st.rawFrames + 1 : 1
  st.rawPose = raw
  if (st.rawFrames >= POSE_FRAMES) st.pose = raw
  return st.pose
}

// Both fists: the on-screen keyboard. True when the frame ends here.
function keyboard(st: SimpleState, hands: HandFeatures[], now: number, out: GestureEvent[]): boolean {
  if (hands.length !== 2 || hands.some(anyFinger)) {
    st.kbFrames = 0
    st.kbSince = null
    st.kbFired = false
    return false
  }
  st.kbFrames += 1
  if (st.kbFrames < KEYBOARD_FRAMES) return false
  if (st.kbSince === null) st.kbSince = now
  if (!st.kbFired && now - st.kbSince > KEYBOARD_MS) {
    st.kbFired = true
    sEnd(st, out, '')
    out.push({ type: 'keyboard' })
  }
  if (st.drag || st.kbFired) sEnd(st, out, '')
  st.still = null
  return true
}

function fistDrag(st: SimpleState, p: Point, out: GestureEvent[]): void {
  if (st.drag) {
    out.push({ type: 'grab', x: p.x, y: p.y, dx: p.x - st.drag.x, dy: p.y - st.drag.y })
  } else {
    sEnd(st, out, 'fist')
    out.push({ type: 'grabstart', x: p.x, y: p.y })
  }
  st.drag = at(p)
  st.still = null
}

function peaceSign(st: SimpleState, p: Point, now: number, out: GestureEvent[]): void {
  if (!st.peace) {
    sEnd(st, out, 'peace')
    st.peace = { x: p.x, y: p.y, t: now, scrolling: false, fired: false, prev: at(p) }
  }
  const pc = st.peace
  if (!pc.scrolling && distance(p, pc) > PEACE_START) {
    pc.scrolling = true
    out.push({ type: 'scrollstart', ...at(p) })
  }
  if (pc.scrolling) {
    const dx = p.x - pc.prev.x
    const dy = p.y - pc.prev.y
    if (Math.abs(dx) > PEACE_STEP || Math.abs(dy) > PEACE_STEP) out.push({ type: 'scroll', dx, dy, ...at(p) })
  }
  const age = now - pc.t
  if (!pc.scrolling && !pc.fired && age > PEACE_HOLD_MS) {
    pc.fired = true
    out.push({ type: 'peacehold', x: pc.x, y: pc.y })
  }
  pc.prev = at(p)
  const hold = pc.scrolling || pc.fired ? 0 : Math.min(1, age / PEACE_HOLD_MS)
  out.push({ type: 'point', ...at(p), hold, pose: 'peace' })
  st.still = null
}

function pinchTap(st: SimpleState, h: HandFeatures, p: Point, now: number, out: GestureEvent[]): void {
  const pinching = h.pinchD < (st.pinch ? PINCH_HOLD : PINCH_ON)
  if (pinching) {
    if (!st.pinch) st.pinch = { x: p.x, y: p.y, t: now }
    return
  }
  const pn = st.pinch
  st.pinch = null
  if (pn && now - pn.t < PINCH_TAP_MS && distance(p, pn) < PINCH_TAP_MOVE) out.push({ type: 'pinchtap', x: pn.x, y: pn.y })
}

function holdStill(st: SimpleState, p: Point, now: number, out: GestureEvent[]): void {
  const s = st.still
  if (!s || distance(p, s) > (s.fired ? HOLD_REARM : HOLD_STILL)) {
    st.still = { x: p.x, y: p.y, t: now, fired: false }
  } else if (!s.fired && now - s.t > HOLD_MS && !st.pinch) {
    s.fired = true
    out.push({ type: 'hold', x: s.x, y: s.y })
  }
  const cur = st.still!
  out.push({ type: 'point', ...at(p), hold: cur.fired ? 0 : Math.min(1, (now - cur.t) / HOLD_MS) })
}

function mainHand(hands: HandFeatures[]): HandFeatures | undefined {
  return hands.reduce<HandFeatures | undefined>((best, h) => (!best || h.size > best.size ? h : best), undefined)
}

export function simpleGestures(hands: HandFeatures[], st: SimpleState, now: number): GestureEvent[] {
  const out: GestureEvent[] = []
  if (hands.length === 2 && hands.every((h) => h.open)) {
    st.zoom.step(hands[0], hands[1], out)
    sEnd(st, out, '')
    st.still = null
    return out
  }
  st.zoom.end(out)
  if (keyboard(st, hands, now, out)) return out
  const h = mainHand(hands)
  if (!h) {
    sEnd(st, out, '')
    st.still = null
    st.rawPose = null
    st.rawFrames = 0
    st.pose = 'hand'
    out.push({ type: 'none' })
    return out
  }
  const pose = steadyPose(st, h)
  const p = h.palm
  if (pose === 'fist') {
    fistDrag(st, p, out)
    return out
  }
  if (pose === 'peace') {
    peaceSign(st, p, now, out)
    return out
  }
  sEnd(st, out, '')
  st.thumb.step(pose === 'up' || pose === 'down' ? pose : null, now, out)
  if (pose === 'up' || pose === 'down') {
    st.still = null
    return out
  }
  pinchTap(st, h, p, now, out)
  if (h.point) {
    const box = st.circle.add(h.tip, now)
    if (box) out.push({ type: 'circle', ...box })
  } else {
    st.circle.clear()
  }
  holdStill(st, p, now, out)
  return out
}

export function simpleRecogniser(): Recogniser {
  const st = new SimpleState()
  return {
    pick: (hands, now) => simpleGestures(hands, st, now),
    holding: () => !!st.drag || !!st.peace?.scrolling,
    running: () => !!st.drag || !!st.peace?.scrolling || st.zoom.running,
  }
}
