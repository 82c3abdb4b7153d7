import { buddyTarget, perchBeside, flightAt, followStep, OFF_SCREEN, planFlight, type Flight } from './buddy'
import {
  boxToPage,
  centre,
  distance,
  mapOnMonitor,
  onPage,
  readBox,
  readMap,
  readPoint,
  toPage,
  type Box,
  type Origin,
  type Pt,
  type SceneMap,
  type Size,
} from './geometry'
import { fading, liveStrokes, PALETTE, type Stroke, type Tool } from './strokes'
import { dispatchEvent, readEvent, type EventHandlers } from '../../shared/bridge/events'

export interface Lock extends Box {
  how: string
  perch: Pt
}

export interface LaserPoint extends Pt {
  t: number
}

export interface ScreenScene {
  scene: Record<string, unknown>
  map: SceneMap
  id: number
}

export interface OverlayState {
  cursor: Pt | null
  buddy: Pt
  flight: Flight | null
  mood: string
  lock: Lock | null
  bubble: string
  pen: { on: boolean; tool: Tool; color: string }
  strokes: Stroke[]
  agent: string | null
  scene: ScreenScene | null
  circle: { box: Box; until: number } | null
  laser: LaserPoint[]
  laserAt: number
  mouth: { v: number; shape: string; at: number }
}

export interface Frame {
  origin: Origin
  size: Size
  now: number
}

export const CIRCLE_MS = 2200
export const LASER_KEEP_MS = 600
export const LASER_CLEAR_MS = 700
export const LASER_POINTS = 40
export const MOUTH_FRESH_MS = 400
const NEW_FLIGHT_PX = 40

export function initialState(): OverlayState {
  return {
    cursor: null,
    buddy: { ...OFF_SCREEN },
    flight: null,
    mood: 'idle',
    lock: null,
    bubble: '',
    pen: { on: false, tool: 'pen', color: PALETTE[0] },
    strokes: [],
    agent: null,
    scene: null,
    circle: null,
    laser: [],
    laserAt: 0,
    mouth: { v: 0, shape: '', at: -Infinity },
  }
}

// A new pointing, or its clearing, sends the mascot on its way.
export function startFlight(st: OverlayState, now: number): void {
  const target = buddyTarget(st.lock, st.cursor)
  if (!target) return
  const from = st.buddy
  st.flight = planFlight(from, target, now)
  if (!st.flight) st.buddy = target
}

export function applyCursor(st: OverlayState, payload: unknown, f: Frame): void {
  const at = readPoint(payload)
  const p = at ? toPage(f.origin, at.x, at.y) : null
  st.cursor = p && onPage(p, f.size) ? p : null
  if (st.lock) return
  if (!st.cursor) {
    st.buddy = { ...OFF_SCREEN }
    st.flight = null
  } else if (st.buddy.x < -50 && !st.flight) {
    // Coming back onto this monitor: appear beside the pointer rather than sweep in.
    st.buddy = buddyTarget(null, st.cursor)!
  }
}

export function applyPoint(st: OverlayState, ev: Record<string, unknown>, f: Frame): void {
  const rect = readBox(ev.rect)
  const box = rect ? boxToPage(f.origin, rect) : null
  if (!box || !onPage(centre(box), f.size)) {
    const had = st.lock !== null
    st.lock = null
    st.bubble = ''
    if (had) startFlight(st, f.now)
    return
  }
  const before = st.lock
  st.lock = { ...box, how: typeof ev.how === 'string' ? ev.how : '', perch: perchBeside(box, f.size) }
  st.bubble = typeof ev.label === 'string' ? ev.label : ''
  if (!before || distance(before, box) > NEW_FLIGHT_PX) {
    startFlight(st, f.now)
  } else {
    st.flight = null
    st.buddy = buddyTarget(st.lock, st.cursor) ?? st.buddy
  }
}

export function agentText(ev: Record<string, unknown>): string | null {
  if (ev.state !== 'start' && ev.state !== 'step') return null
  for (const v of [ev.say, ev.goal]) if (typeof v === 'string' && v !== '') return v
  return 'Working…'
}

export function setPen(st: OverlayState, on: boolean): void {
  st.pen.on = on
  if (!on) st.strokes = []
}

export function chooseColor(st: OverlayState, color: string): void {
  st.pen.color = color
  if (st.pen.tool === 'laser') st.pen.tool = 'pen'
}

export function applyScene(st: OverlayState, ev: Record<string, unknown>, f: Frame, id: number): void {
  const map = readMap(ev.map)
  const scene = ev.scene
  const mine =
    ev.canvas === 'screen' && map && scene && typeof scene === 'object' && !Array.isArray(scene) && mapOnMonitor(f.origin, f.size, map)
  st.scene = mine ? { scene: scene as Record<string, unknown>, map: map!, id } : null
}

export function applyCircle(st: OverlayState, ev: Record<string, unknown>, f: Frame): void {
  const rect = readBox(ev.rect)
  if (!rect) return
  const box = boxToPage(f.origin, rect)
  if (onPage(centre(box), f.size)) st.circle = { box, until: f.now + CIRCLE_MS }
}

export function applyLaser(st: OverlayState, ev: Record<string, unknown>, f: Frame): void {
  const at = readPoint(ev)
  if (!at) return
  const p = toPage(f.origin, at.x, at.y)
  if (!onPage(p, f.size)) return
  st.laser = [...st.laser.filter((q) => f.now - q.t < LASER_KEEP_MS), { ...p, t: f.now }].slice(-LASER_POINTS)
  st.laserAt = f.now
}

export function applyMouth(st: OverlayState, ev: Record<string, unknown>, now: number): void {
  const v = typeof ev.v === 'number' && Number.isFinite(ev.v) ? Math.min(1, Math.max(0, ev.v)) : 0
  st.mouth = { v, shape: typeof ev.shape === 'string' ? ev.shape : '', at: now }
}

export function mouthLevel(st: OverlayState, now: number): number {
  return now - st.mouth.at < MOUTH_FRESH_MS ? st.mouth.v : -1
}

interface Apply {
  st: OverlayState
  f: Frame
  sceneId: number
}

const handlers: EventHandlers<Apply> = {
  mood: (e, { st }) => {
    if (typeof e.mood === 'string') st.mood = e.mood
  },
  pen: (e, { st }) => setPen(st, e.on === true),
  point: (e, { st, f }) => applyPoint(st, e, f),
  scene: (e, { st, f, sceneId }) => applyScene(st, e, f, sceneId),
  agent: (e, { st }) => (st.agent = agentText(e)),
  error: (_e, { st }) => (st.scene = null),
  handcircle: (e, { st, f }) => applyCircle(st, e, f),
  laser: (e, { st, f }) => applyLaser(st, e, f),
  mouth: (e, { st, f }) => applyMouth(st, e, f.now),
}

export function applyQev(st: OverlayState, payload: unknown, f: Frame, sceneId: number): void {
  const e = readEvent(payload)
  if (e) dispatchEvent(handlers, e, { st, f, sceneId })
}

// One animation frame: the mascot flies, sits on the box or follows the
// pointer, and marks that last a while age. True while something still moves.
export function advance(st: OverlayState, now: number): boolean {
  let moving = false
  if (st.flight) {
    const f = flightAt(st.flight, now)
    st.buddy = f.at
    if (f.done) st.flight = null
    moving = true
  } else if (st.lock) {
    st.buddy = buddyTarget(st.lock, null)!
  } else if (st.cursor) {
    const f = followStep(st.buddy, buddyTarget(null, st.cursor)!)
    st.buddy = f.at
    moving = !f.settled
  }
  if (fading(st.strokes)) {
    st.strokes = liveStrokes(st.strokes, now)
    moving = moving || fading(st.strokes)
  }
  return expire(st, now) || moving
}

// Time-driven clean-up; true while something still changes with time.
export function expire(st: OverlayState, now: number): boolean {
  if (st.laser.length && now - st.laserAt >= LASER_CLEAR_MS) st.laser = []
  if (st.circle && now >= st.circle.until) st.circle = null
  return st.laser.length > 0 || st.circle !== null || now - st.mouth.at < MOUTH_FRESH_MS
}
