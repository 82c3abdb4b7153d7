import { describe, expect, it } from 'vitest'
import { TOUR, tourLayout } from '../../panel/lib/tour'

describe('tour layout', () => {
  const W = 420
  const H = 700
  const cases: [string, { x: number; y: number; w: number; h: number } | null, boolean, boolean | null][] = [
    ['no control', null, false, null],
    ['zero-sized control', { x: 10, y: 10, w: 0, h: 20 }, false, null],
    ['control scrolled out of sight', { x: 10, y: 900, w: 40, h: 20 }, false, null],
    ['control in the upper half', { x: 380, y: 10, w: 30, h: 30 }, true, true],
    ['control in the lower half', { x: 10, y: 600, w: 100, h: 40 }, true, false],
  ]
  it.each(cases)('%s', (_, target, ring, below) => {
    const l = tourLayout(target, W, H, 200)
    expect(l.ring !== null).toBe(ring)
    expect(l.card.below).toBe(below)
    expect(l.card.width).toBe(300)
    expect(l.card.left).toBeGreaterThanOrEqual(12)
    expect(l.card.left + l.card.width).toBeLessThanOrEqual(W - 12)
    if (!ring) expect(l.card.top).toBe(Math.max(12, H / 2 - 120))
  })

  it('the ring sits 6 px outside and the card 12 px beyond it', () => {
    const l = tourLayout({ x: 100, y: 50, w: 40, h: 20 }, W, H, 200)
    expect(l.ring).toEqual({ x: 94, y: 44, w: 52, h: 32 })
    expect(l.card.top).toBe(44 + 32 + 12)
  })

  it('a narrow window narrows the card', () => {
    expect(tourLayout(null, 200, 400).card.width).toBe(176)
  })

  it('has 16 steps, the first and last without a control', () => {
    expect(TOUR).toHaveLength(16)
    expect(TOUR[0].target).toBeNull()
    expect(TOUR[15].target).toBeNull()
  })
})
