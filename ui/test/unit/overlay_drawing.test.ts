import { describe, expect, it } from 'vitest'
import { beginStroke, extendStroke, liveStrokes, marksRegion, strokeOpacity, strokePath, type Tool } from '../../overlay/lib/strokes'

const line = (tool: Tool, n: number) => {
  const s = beginStroke(tool, '#5B8CFF', { x: 0, y: 0 })
  for (let i = 1; i < n; i++) extendStroke(s, { x: i * 5, y: 0 })
  return s
}

describe('pen strokes', () => {
  it('adds a point only when it is more than 2 px from the last', () => {
    const s = beginStroke('pen', '#fff', { x: 0, y: 0 })
    expect(
      [
        { x: 1, y: 1 },
        { x: 2, y: 0 },
        { x: 2.1, y: 0 },
        { x: 3, y: 0 },
      ].map((p) => extendStroke(s, p)),
    ).toEqual([false, false, true, false])
    expect(s.points).toHaveLength(2)
  })

  it.each([
    ['pen', 6, false],
    ['pen', 7, true],
    ['marker', 7, true],
    ['laser', 30, false],
  ] as const)('a finished %s stroke of %d points marks a region: %s', (tool, n, marks) => {
    const s = line(tool, n)
    expect(s.points).toHaveLength(n)
    expect(marksRegion(s)).toBe(marks)
  })

  it('draws the laser in its own colour, fading over 1.4 s after it ends', () => {
    const s = line('laser', 3)
    expect(s.color).toBe('#ff3b5c')
    expect(strokeOpacity(s, 99_999)).toBe(1)
    s.t = 1000
    expect(strokeOpacity(s, 1700)).toBeCloseTo(0.5)
    expect(liveStrokes([s, line('pen', 2)], 2399)).toHaveLength(2)
    expect(liveStrokes([s, line('pen', 2)], 2400)).toHaveLength(1)
    expect(strokeOpacity(line('marker', 2), 0)).toBe(0.35)
  })

  it.each([
    [[{ x: 5, y: 5 }], 'M5 5L5.1 5.1'],
    [
      [
        { x: 0, y: 0 },
        { x: 10, y: 0 },
      ],
      'M0 0L10 0',
    ],
    [
      [
        { x: 0, y: 0 },
        { x: 10, y: 0 },
        { x: 10, y: 10 },
        { x: 0, y: 10 },
      ],
      'M0 0Q10 0 10 5Q10 10 5 10L0 10',
    ],
  ])('the path through %j is %s', (pts, d) => {
    expect(strokePath(pts)).toBe(d)
  })
})
