import type { HandFeatures } from './handFeatures'

// One gesture as the recognisers report it; fields depend on the type.
export interface GestureEvent {
  type: string
  x?: number
  y?: number
  dx?: number
  dy?: number
  hold?: number
  dir?: 'left' | 'right' | 'up' | 'down'
  factor?: number
  amount?: number
  dist?: number
  pose?: 'peace'
  x0?: number
  y0?: number
  x1?: number
  y1?: number
}

// A scheme's recogniser, with the state it keeps for one tracker.
export interface Recogniser {
  pick(hands: HandFeatures[], now: number): GestureEvent[]
  // A gesture that a short loss of the hand must not end.
  holding(): boolean
  // Any gesture that must end when the picture stops.
  running(): boolean
}

export interface Stamp {
  x: number
  y: number
  t: number
}

export const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v))
