import { describe, expect, it } from 'vitest'
import {
  BACK_RING_DASHES,
  BACK_RING_LENGTH,
  RING_DASHES,
  RING_LENGTH,
  auraPulse,
  bodyStops,
  breathScale,
  eyeHeight,
  eyeOffset,
  frameDelay,
  mouthBars,
  nextGlance,
  ringDashOffset,
  ringSeconds,
  smoothLevel,
  turnedRing,
} from '../../shared/avatar/avatarFace'

describe('the mascot face', () => {
  it.each([
    ['idle', false, 12],
    ['listening', false, 14],
    ['acting', false, 6],
    ['thinking', false, 12],
    ['listening', true, 1.4],
  ])('a %s face with blinking %s has eyes %d high', (mood, blink, h) => {
    expect(eyeHeight(mood, blink)).toBe(h)
  })

  it('smiles below the opening level and opens its bars by weight above it', () => {
    expect(mouthBars(0.06, () => 1)).toEqual([2.6, 0.9, 0, 0.9, 2.6].map((raise) => ({ height: 2.4, raise })))
    const open = mouthBars(0.5, () => 0).map((b) => Math.round(b.height * 1000) / 1000)
    expect(open).toEqual([0.55, 0.85, 1, 0.85, 0.55].map((w) => Math.round((2.4 + 11 * 0.5 * w * 0.85) * 1000) / 1000))
    expect(mouthBars(1, () => 1)[2].height).toBeCloseTo(2.4 + 11 * 1.1)
  })

  it('moves the mouth half way each frame and shuts it below 0.004', () => {
    expect([smoothLevel(0, 1), smoothLevel(0.5, 1), smoothLevel(0.006, 0)]).toEqual([0.5, 0.75, 0])
  })

  it.each([
    ['thinking', false, 0.9],
    ['acting', true, 1.4],
    ['listening', false, 3.4],
    ['idle', true, 3.4],
    ['idle', false, 8],
  ])('turns its ring for %s (talking %s) once every %d s', (mood, talking, s) => {
    expect(ringSeconds(mood, talking)).toBe(s)
  })

  it.each([
    ['a quarter turn', 0, 2, 8, 90],
    ['wraps past a full turn', 350, 0.9, 0.9, 350],
    ['backwards for the counter-ring', 10, 1, -4, -80],
    ['stands when no time passed', 42, 0, 8, 42],
    ['stands on a clock that went back', 42, -1, 8, 42],
  ])('turns the ring by its own clock: %s', (_name, from, elapsed, perTurn, to) => {
    expect(turnedRing(from, elapsed, perTurn)).toBeCloseTo(to)
  })

  it.each([
    ['unturned', 0, 0],
    ['a quarter turn clockwise', 90, -75],
    ['a quarter turn back', -90, -225],
    ['past a full turn', 450, -75],
  ])('shows a ring %s by its dash offset', (_name, degrees, offset) => {
    expect(ringDashOffset(degrees, 300)).toBeCloseTo(offset)
  })

  it.each([
    ['outer', RING_DASHES, RING_LENGTH],
    ['counter', BACK_RING_DASHES, BACK_RING_LENGTH],
  ])('fills the %s ring with whole dash patterns, so no seam shows as it turns', (_name, dashes, length) => {
    const pattern = dashes
      .split(' ')
      .map(Number)
      .reduce((a, b) => a + b, 0)
    expect(length % pattern).toBe(0)
  })

  it('pulses the aura only while listening', () => {
    expect(auraPulse('idle', 0.55)).toEqual({ scale: 1, opacity: 1 })
    expect(auraPulse('listening', 0)).toEqual({ scale: 1, opacity: 1 })
    const peak = auraPulse('listening', 0.55)
    expect(peak.scale).toBeCloseTo(1.08)
    expect(peak.opacity).toBeCloseTo(0.6)
  })

  it.each([
    ['talking on a seen page', true, true, 'frame'],
    ['not talking on a seen page', false, true, 200],
    ['talking on a hidden page', true, false, null],
    ['not talking on a hidden page', false, false, null],
  ])('paces frames %s', (_name, talking, visible, pace) => {
    expect(frameDelay(talking, visible)).toBe(pace)
  })

  it('keeps still faces still', () => {
    expect(breathScale(3, 1, true)).toBe(1)
    expect(breathScale(0, 1, false)).toBeCloseTo(1.04)
  })

  it('looks where it is told, up and aside while thinking, else at its glance', () => {
    expect(eyeOffset('idle', [1, -5], [0, 0])).toEqual([3, -2])
    expect(eyeOffset('thinking', null, [1, 1])).toEqual([2, -2.4])
    expect(eyeOffset('idle', null, [1, 1])).toEqual([1, 1])
    expect(nextGlance(() => 0.5)).toEqual([0, 0])
    expect(nextGlance(() => 0.9)).toEqual([expect.closeTo(2.4), expect.closeTo(1.6)])
  })

  it('colours its body by mood', () => {
    expect(bodyStops('listening')[2]).toBe('#FF6AD5')
    expect(bodyStops('acting')[4]).toBe('#5B260C')
    expect(bodyStops('happy')).toEqual(['#FFFFFF', '#A6F1FF', '#7FA6FF', '#8A63FF', '#2A1470'])
  })
})
