// Small hands for the hand-control tests: landmark sets of a few poses, and
// feature records built directly for the recognisers.
import type { HandFeatures, Landmark, Point } from '../../handmouse/lib/handFeatures'

type Finger = 'up' | 'curled'
type Thumb = 'out' | 'tucked' | 'up' | 'down' | 'pinch'

const KNUCKLES: Landmark[] = [
  { x: 0.44, y: 0.6 },
  { x: 0.5, y: 0.6 },
  { x: 0.56, y: 0.6 },
  { x: 0.62, y: 0.62 },
]

function finger(k: Landmark, state: Finger): Landmark[] {
  if (state === 'up') return [k, { x: k.x, y: k.y - 0.06 }, { x: k.x, y: k.y - 0.1 }, { x: k.x, y: k.y - 0.13 }]
  return [k, { x: k.x, y: k.y - 0.05 }, { x: k.x, y: k.y - 0.02 }, { x: k.x, y: k.y + 0.01 }]
}

function thumb(state: Thumb, indexTip: Landmark): Landmark[] {
  switch (state) {
    case 'out':
      return [
        { x: 0.42, y: 0.74 },
        { x: 0.38, y: 0.7 },
        { x: 0.34, y: 0.66 },
        { x: 0.28, y: 0.6 },
      ]
    case 'up':
      return [
        { x: 0.42, y: 0.72 },
        { x: 0.4, y: 0.66 },
        { x: 0.4, y: 0.58 },
        { x: 0.4, y: 0.42 },
      ]
    case 'down':
      return [
        { x: 0.42, y: 0.78 },
        { x: 0.4, y: 0.82 },
        { x: 0.4, y: 0.88 },
        { x: 0.4, y: 0.98 },
      ]
    case 'pinch':
      return [{ x: 0.42, y: 0.74 }, { x: 0.38, y: 0.7 }, { x: 0.34, y: 0.66 }, { ...indexTip }]
    default:
      return [
        { x: 0.42, y: 0.74 },
        { x: 0.38, y: 0.7 },
        { x: 0.42, y: 0.68 },
        { x: 0.47, y: 0.68 },
      ]
  }
}

// 21 image landmarks; wrist at (0.5, 0.8), so the hand's size is 0.2.
export function landmarks(fingers: [Finger, Finger, Finger, Finger], th: Thumb): Landmark[] {
  const digits = fingers.map((f, i) => finger(KNUCKLES[i], f))
  return [{ x: 0.5, y: 0.8 }, ...thumb(th, digits[0][3]), ...digits.flat()]
}

export const POSES = {
  open: landmarks(['up', 'up', 'up', 'up'], 'out'),
  point: landmarks(['up', 'curled', 'curled', 'curled'], 'tucked'),
  two: landmarks(['up', 'up', 'curled', 'curled'], 'tucked'),
  three: landmarks(['up', 'up', 'up', 'curled'], 'tucked'),
  fist: landmarks(['curled', 'curled', 'curled', 'curled'], 'tucked'),
  thumbUp: landmarks(['curled', 'curled', 'curled', 'curled'], 'up'),
  thumbDown: landmarks(['curled', 'curled', 'curled', 'curled'], 'down'),
  pinch: landmarks(['up', 'up', 'up', 'up'], 'pinch'),
}

const NONE = { index: false, middle: false, ring: false, pinky: false }

// A feature record for the recognisers: far from every pinch unless told.
export function hand(over: Partial<HandFeatures> & { at?: Point } = {}): HandFeatures {
  const at = over.at ?? { x: 0.5, y: 0.5 }
  const h: HandFeatures = {
    handed: '',
    size: 0.2,
    pinchD: 1,
    midPinchD: 1,
    ringPinchD: 1,
    fingers: NONE,
    thumbUp: false,
    thumbDown: false,
    open: false,
    fist: false,
    point: false,
    two: false,
    three: false,
    tip: at,
    mid: at,
    palm: at,
    pinchAt: at,
    lm: [],
    pinch: false,
  }
  const { at: _, ...rest } = over
  return { ...h, ...rest }
}

export const at = (x: number, y: number): Point => ({ x, y })
export const openHand = (p: Point, o: Partial<HandFeatures> = {}) =>
  hand({ open: true, fingers: { index: true, middle: true, ring: true, pinky: true }, at: p, ...o })
export const pointHand = (p: Point) => hand({ point: true, fingers: { ...NONE, index: true }, at: p })
export const pinchHand = (p: Point, pinchD = 0.1) => hand({ pinchD, at: p })
export const fistHand = (p: Point) => hand({ fist: true, at: p })
export const peaceHand = (p: Point) => hand({ two: true, fingers: { ...NONE, index: true, middle: true }, at: p })

// Feeds frames to a recogniser the way the tracker does: each hand's pinch
// carries over from the same place in the previous frame.
export function feeder<S>(pick: (hands: HandFeatures[], st: S, now: number) => Array<{ type: string }>, st: S) {
  let prev: HandFeatures[] = []
  return (now: number, ...hands: HandFeatures[]) => {
    hands.forEach((h, i) => (h.pinch = prev[i]?.pinch ?? false))
    prev = hands
    return pick(hands, st, now)
  }
}

export const types = (events: Array<{ type: string }>) => events.map((e) => e.type)
