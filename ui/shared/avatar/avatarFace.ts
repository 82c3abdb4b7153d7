// The mascot's face as numbers: what one frame draws for a mood, a mouth
// level and the time. Avatar.vue only schedules frames and lays these out.

export const AVATAR_LABEL = 'Qev, the Mentovo assistant'

// Body gradients, centre to rim.
const BODY: Record<string, string[]> = {
  listening: ['#FFFFFF', '#FFC2EF', '#FF6AD5', '#C2349A', '#5A0D44'],
  acting: ['#FFFFFF', '#FFE2A8', '#FFB45A', '#E2702A', '#5B260C'],
}
const BODY_OTHER = ['#FFFFFF', '#A6F1FF', '#7FA6FF', '#8A63FF', '#2A1470']

export function bodyStops(mood: string): string[] {
  return BODY[mood] ?? BODY_OTHER
}

export const EYE_Y = 61
export const EYE_WIDTH = 9

export function eyeHeight(mood: string, blinking: boolean): number {
  if (blinking) return 1.4
  if (mood === 'acting') return 6
  if (mood === 'listening') return 14
  return 12
}

// Below this the mouth is shut; above OPEN_AT the bars open.
const QUIET = 0.004
export const OPEN_AT = 0.06

// Half the way to the target each frame.
export function smoothLevel(previous: number, target: number): number {
  const next = previous + (target - previous) / 2
  return next < QUIET ? 0 : next
}

export const BAR_WEIGHTS = [0.55, 0.85, 1, 0.85, 0.55]
const SMILE_RAISE = [2.6, 0.9, 0, 0.9, 2.6]

export interface Bar {
  height: number
  raise: number
}

// `wobble` gives each bar a value in -1..1 (±0.25 of its height).
export function mouthBars(level: number, wobble: (i: number) => number): Bar[] {
  if (level > OPEN_AT) {
    return BAR_WEIGHTS.map((w, i) => ({ height: 2.4 + 11 * level * w * (0.85 + 0.25 * wobble(i)), raise: 0 }))
  }
  return SMILE_RAISE.map((raise) => ({ height: 2.4, raise }))
}

export function sameBars(a: readonly Bar[], b: readonly Bar[]): boolean {
  return a.length === b.length && a.every((bar, i) => bar.height === b[i].height && bar.raise === b[i].raise)
}

export function breathScale(seconds: number, level: number, still: boolean): number {
  return still ? 1 : 1 + 0.015 * Math.sin(1.9 * seconds) + 0.04 * level
}

// Seconds per turn of the outer ring for the moods with a motion of their
// own; the calm face turns slowly.
const RING_TURN: Record<string, number> = { thinking: 0.9, acting: 1.4, listening: 3.4 }
const TALKING_TURN = 3.4
const CALM_TURN = 8

export function ringSeconds(mood: string, talking: boolean): number {
  return RING_TURN[mood] ?? (talking ? TALKING_TURN : CALM_TURN)
}

// The rings turn by the frame's own clock, not by an endless CSS animation:
// that would repaint at the display's rate whatever the face's pacing.
// A mood that changes the speed carries on from the angle reached; a
// negative time per turn turns the other way.
export function turnedRing(degrees: number, elapsedSeconds: number, secondsPerTurn: number): number {
  if (!(elapsedSeconds > 0) || !Number.isFinite(secondsPerTurn) || secondsPerTurn === 0) return degrees
  return (degrees + (elapsedSeconds / secondsPerTurn) * 360) % 360
}

// The rings turn by shifting their dashes along a circle of this drawn
// length rather than by a rotation: a rotation moves the ring's bounds and
// makes the web view lay out the face again on every frame, a dash offset
// only repaints it. Each dash pattern fills its circle a whole number of
// times, so no seam shows where the circle starts.
export const RING_LENGTH = 327
export const RING_DASHES = '230 97'
export const BACK_RING_LENGTH = 300
export const BACK_RING_DASHES = '60 40'

// The dash offset that shows a ring turned by `degrees` clockwise.
export function ringDashOffset(degrees: number, length: number): number {
  return -((((degrees % 360) + 360) % 360) / 360) * length
}

// The listening aura swells to 1.08 and fades to 0.6 once every 1.1 s.
export const AURA_PULSE_SECONDS = 1.1
export function auraPulse(mood: string, seconds: number): { scale: number; opacity: number } {
  if (mood !== 'listening') return { scale: 1, opacity: 1 }
  const swell = (1 - Math.cos((2 * Math.PI * seconds) / AURA_PULSE_SECONDS)) / 2
  return { scale: 1 + 0.08 * swell, opacity: 1 - 0.4 * swell }
}

// Animation frames only while the mouth moves on a page that is seen, else
// every 200 ms. A page that is not seen draws nothing: such a frame shows no
// pixel, yet keeps the program's display clock ticking.
export function frameDelay(talking: boolean, visible: boolean): number | 'frame' | null {
  if (!visible) return null
  return talking ? 'frame' : 200
}

// Blinks and glances come at random times, taken up by the next frame.
export const between = (random: () => number, lo: number, hi: number) => lo + random() * (hi - lo)
export const BLINK_MS = 110
export const nextBlinkAt = (now: number, random: () => number) => now + between(random, 2600, 6400)
export const nextGlanceAt = (now: number, random: () => number) => now + between(random, 1800, 4400)

// Where the eyes look, in face units: the given direction, the thinking
// glance up and aside, else the last random glance.
export function eyeOffset(mood: string, look: readonly number[] | null, glance: readonly [number, number]): [number, number] {
  if (look && look.length >= 2) {
    const clamp = (v: number) => (Number.isFinite(v) ? Math.max(-1, Math.min(1, v)) : 0)
    return [clamp(look[0]) * 3, clamp(look[1]) * 2]
  }
  if (mood === 'thinking') return [2, -2.4]
  return [glance[0], glance[1]]
}

// The next random glance: straight ahead about two times in three.
export function nextGlance(random: () => number): [number, number] {
  if (random() < 0.65) return [0, 0]
  return [(random() * 2 - 1) * 3, (random() * 2 - 1) * 2]
}

// Several faces may share a page; each needs its own gradient ids.
let faces = 0
export const nextFaceId = () => `qev-face${++faces}`
