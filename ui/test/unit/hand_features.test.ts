import { describe, expect, it } from 'vitest'
import { handFeatures, toScreen } from '../../handmouse/lib/handFeatures'
import { OneEuroFilter } from '../../handmouse/lib/oneEuro'
import { TrackSet } from '../../handmouse/lib/tracks'
import { at, hand, landmarks, POSES } from './hand_fixtures'

const FLAGS = ['open', 'fist', 'point', 'two', 'three', 'thumbUp', 'thumbDown'] as const

describe('hand features', () => {
  it.each([
    ['open', ['open']],
    ['point', ['point']],
    ['two', ['two']],
    ['three', ['three']],
    ['fist', ['fist']],
    ['thumbUp', ['thumbUp']],
    ['thumbDown', ['thumbDown']],
    ['pinch', []],
  ] as const)('a %s hand shows exactly %j', (pose, expected) => {
    const f = handFeatures(POSES[pose], null)
    expect(FLAGS.filter((k) => f[k])).toEqual(expected)
  })

  it('measures pinches against the hand size', () => {
    const f = handFeatures(POSES.pinch, null)
    expect(f.size).toBeCloseTo(0.2)
    expect(f.pinchD).toBe(0)
    expect(handFeatures(POSES.open, null).pinchD).toBeCloseTo(Math.hypot(0.16, 0.13) / 0.2)
  })

  it('takes distances from the world landmarks when all 21 are there', () => {
    const world = POSES.open.map((l) => ({ x: l.x * 2, y: l.y * 2, z: 0 }))
    const f = handFeatures(POSES.pinch, world)
    expect(f.size).toBeCloseTo(0.4)
    expect(f.pinchD).toBeCloseTo(Math.hypot(0.16, 0.13) / 0.2)
    expect(handFeatures(POSES.pinch, world.slice(0, 20)).pinchD).toBe(0)
  })

  it('a collapsed hand gets a size of 0.1 instead of dividing by zero', () => {
    const flat = landmarks(['up', 'up', 'up', 'up'], 'out').map(() => ({ x: 0.5, y: 0.5 }))
    const f = handFeatures(flat, null)
    expect(f.size).toBe(0.1)
    expect(f.pinchD).toBe(0)
  })

  it.each([
    [
      { x: 0.88, y: 0.12 },
      { x: 0, y: 0 },
    ],
    [
      { x: 0.12, y: 0.88 },
      { x: 1, y: 1 },
    ],
    [
      { x: 0.5, y: 0.5 },
      { x: 0.5, y: 0.5 },
    ],
    [
      { x: 1, y: -0.2 },
      { x: 0, y: 0 },
    ],
  ])('the picture is mirrored and its middle spans the screen: %j -> %j', (l, p) => {
    const s = toScreen(l)
    expect(s.x).toBeCloseTo(p.x)
    expect(s.y).toBeCloseTo(p.y)
  })
})

describe('One-Euro filter', () => {
  it('starts at the first value and smooths a jump without reaching it', () => {
    const f = new OneEuroFilter()
    expect(f.filter(0.2, 1 / 60)).toBe(0.2)
    const v = f.filter(0.6, 1 / 60)
    expect(v).toBeGreaterThan(0.2)
    expect(v).toBeLessThan(0.6)
  })

  it.each([0.41, 0, -0.01, NaN])('a gap of %s s resets it to the raw value', (dt) => {
    const f = new OneEuroFilter()
    f.filter(0.2, 1 / 60)
    f.filter(0.3, 1 / 60)
    expect(f.filter(0.9, dt)).toBe(0.9)
    // The derivative was cleared too: a steady value stays put.
    expect(f.filter(0.9, 1 / 60)).toBeCloseTo(0.9, 10)
  })

  it('a value held still converges on it', () => {
    const f = new OneEuroFilter()
    f.filter(0, 1 / 60)
    let v = 0
    for (let i = 0; i < 120; i++) v = f.filter(1, 1 / 60)
    expect(v).toBeCloseTo(1, 3)
  })
})

describe('tracks', () => {
  it('a hand keeps its filters by palm when the other hand leaves', () => {
    const tracks = new TrackSet()
    tracks.follow([hand({ at: at(0.2, 0.5) }), hand({ at: at(0.8, 0.5) })], 1 / 60)
    const [right] = tracks.follow([hand({ at: at(0.85, 0.5) })], 1 / 60)
    // Continued: smoothed, so short of the raw 0.85. A fresh track would give 0.85 itself.
    expect(right.palm.x).toBeGreaterThan(0.8)
    expect(right.palm.x).toBeLessThan(0.85)
  })

  it('a hand too far from every track starts afresh, and pinch follows the track', () => {
    const tracks = new TrackSet()
    const [first] = tracks.follow([hand({ at: at(0.2, 0.5) })], 1 / 60)
    first.pinch = true
    tracks.settle()
    const [near] = tracks.follow([hand({ at: at(0.3, 0.5) })], 1 / 60)
    expect(near.pinch).toBe(true)
    const [far] = tracks.follow([hand({ at: at(0.9, 0.5) })], 1 / 60)
    expect(far.palm.x).toBe(0.9)
    expect(far.pinch).toBe(false)
  })
})
