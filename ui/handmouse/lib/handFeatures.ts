// One detected hand reduced to the poses and points the recognisers read.

export interface Landmark {
  x: number
  y: number
  z?: number
}

export interface Point {
  x: number
  y: number
}

export interface Fingers {
  index: boolean
  middle: boolean
  ring: boolean
  pinky: boolean
}

export interface HandFeatures {
  handed: string
  size: number
  pinchD: number
  midPinchD: number
  ringPinchD: number
  fingers: Fingers
  thumbUp: boolean
  thumbDown: boolean
  open: boolean
  fist: boolean
  point: boolean
  two: boolean
  three: boolean
  tip: Point
  mid: Point
  palm: Point
  pinchAt: Point
  lm: Landmark[]
  pinch: boolean
}

// The skeleton drawn in the preview.
export const handBones: ReadonlyArray<readonly [number, number]> = [
  [0, 1],
  [1, 2],
  [2, 3],
  [3, 4],
  [0, 5],
  [5, 6],
  [6, 7],
  [7, 8],
  [5, 9],
  [9, 10],
  [10, 11],
  [11, 12],
  [9, 13],
  [13, 14],
  [14, 15],
  [15, 16],
  [13, 17],
  [17, 18],
  [18, 19],
  [19, 20],
  [0, 17],
]

// Only the middle of the camera picture spans the screen, so the edges stay reachable.
const AREA_LO = 0.12
const AREA_SPAN = 0.76
const STRAIGHT_COS = 0.45

export function distance(a: Point, b: Point): number {
  return Math.hypot(a.x - b.x, a.y - b.y)
}

function dist3(a: Landmark, b: Landmark): number {
  return Math.hypot(a.x - b.x, a.y - b.y, (a.z ?? 0) - (b.z ?? 0))
}

const clamp01 = (v: number) => Math.min(1, Math.max(0, v))

// Image landmark to screen fraction: mirrored, active area stretched to the whole screen.
export function toScreen(l: Landmark): Point {
  return { x: clamp01((1 - l.x - AREA_LO) / AREA_SPAN), y: clamp01((l.y - AREA_LO) / AREA_SPAN) }
}

function midpoint(a: Landmark, b: Landmark): Landmark {
  return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 }
}

function straight(p: Landmark[], a: number, b: number, c: number): boolean {
  const u = [p[b].x - p[a].x, p[b].y - p[a].y, (p[b].z ?? 0) - (p[a].z ?? 0)]
  const v = [p[c].x - p[b].x, p[c].y - p[b].y, (p[c].z ?? 0) - (p[b].z ?? 0)]
  const lu = Math.hypot(u[0], u[1], u[2]) || 0.000001
  const lv = Math.hypot(v[0], v[1], v[2]) || 0.000001
  return (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (lu * lv) > STRAIGHT_COS
}

export function handFeatures(image: Landmark[], world: Landmark[] | null | undefined, handed = ''): HandFeatures {
  const p = world && world.length === 21 ? world : image
  const size = dist3(p[0], p[9]) || 0.1
  const pinchD = dist3(p[4], p[8]) / size
  const fingers: Fingers = {
    index: straight(p, 5, 6, 8),
    middle: straight(p, 9, 10, 12),
    ring: straight(p, 13, 14, 16),
    pinky: straight(p, 17, 18, 20),
  }
  const count = [fingers.index, fingers.middle, fingers.ring, fingers.pinky].filter(Boolean).length
  const thumbStraight = straight(p, 2, 3, 4) && dist3(p[4], p[5]) / size > 0.75
  const thumbUp = count === 0 && thumbStraight && image[4].y < image[5].y - 0.04
  const thumbDown = count === 0 && thumbStraight && image[4].y > image[0].y + 0.02
  return {
    handed,
    size,
    pinchD,
    midPinchD: dist3(p[4], p[12]) / size,
    ringPinchD: dist3(p[4], p[16]) / size,
    fingers,
    thumbUp,
    thumbDown,
    open: count >= 3 && fingers.index && fingers.pinky && pinchD > 0.55,
    fist: count === 0 && pinchD > 0.25 && !thumbUp && !thumbDown,
    point: fingers.index && !fingers.middle && !fingers.ring && !fingers.pinky,
    two: fingers.index && fingers.middle && !fingers.ring && !fingers.pinky && pinchD > 0.35,
    three: fingers.index && fingers.middle && fingers.ring && !fingers.pinky && pinchD > 0.35,
    tip: toScreen(image[8]),
    mid: toScreen(midpoint(image[8], image[12])),
    palm: toScreen(midpoint(image[0], image[9])),
    pinchAt: toScreen(midpoint(image[4], image[8])),
    lm: image,
    pinch: false,
  }
}
