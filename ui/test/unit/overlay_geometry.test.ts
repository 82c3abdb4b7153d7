import { describe, expect, it } from 'vitest'
import { easeInOutCubic, flightAt, followStep, planFlight } from '../../overlay/lib/buddy'
import { mapOnMonitor, onPage, originFromQuery, readBox, sceneTransform, strokeRegion, toPage } from '../../overlay/lib/geometry'

const SECOND = { x: 1920, y: 0, s: 1.25 }
const SIZE = { w: 1536, h: 864 }

describe('overlay coordinates', () => {
  it.each([
    ['?x=1920&y=-200&s=1.25', { x: 1920, y: -200, s: 1.25 }],
    ['', { x: 0, y: 0, s: 1 }],
    ['?x=abc&y=&s=0', { x: 0, y: 0, s: 1 }],
    ['?x=-1280&y=40&s=-2', { x: -1280, y: 40, s: 1 }],
    ['?s=Infinity&x=1e3', { x: 1000, y: 0, s: 1 }],
  ])('the URL %j gives %j', (search, origin) => {
    expect(originFromQuery(search)).toEqual(origin)
  })

  it.each([
    [1920, 0, { x: 0, y: 0 }, true],
    [1917.5, 0, { x: -2, y: 0 }, true],
    [1917, 0, { x: -2.4, y: 0 }, false],
    [1920 + 1536 * 1.25 + 2.5, 1080, { x: 1538, y: 864 }, true],
    [1920 + 1536 * 1.25 + 5, 500, { x: 1540, y: 400 }, false],
    [100, 100, { x: -1456, y: 80 }, false],
  ])('the screen point (%d, %d) is the page point %j, on the page: %s', (X, Y, page, on) => {
    const p = toPage(SECOND, X, Y)
    expect(p.x).toBeCloseTo(page.x)
    expect(p.y).toBeCloseTo(page.y)
    expect(onPage(p, SIZE)).toBe(on)
  })

  it('reports a pen region in physical screen pixels', () => {
    const pts = [
      { x: 100, y: 100 },
      { x: 300, y: 140 },
      { x: 180, y: 260 },
    ]
    expect(strokeRegion(SECOND, pts)).toEqual({ x: 1920 + 125, y: 125, w: 250, h: 200 })
    expect(strokeRegion(SECOND, [])).toBeNull()
  })

  it.each([
    [
      { x: 1, y: 2, w: 3, h: 4 },
      { x: 1, y: 2, w: 3, h: 4 },
    ],
    [{ x: 1, y: 2, w: 3 }, null],
    [{ x: '1', y: 2, w: 3, h: 4 }, null],
    [{ x: NaN, y: 2, w: 3, h: 4 }, null],
    [null, null],
    [[1, 2, 3, 4], null],
  ])('reads the rectangle %j as %j', (raw, box) => {
    expect(readBox(raw)).toEqual(box)
  })

  it.each([
    [{ ox: 1920, oy: 0, scale: 1 }, true],
    [{ ox: 1918, oy: -2, scale: 1 }, true],
    [{ ox: 1917, oy: 0, scale: 1 }, false],
    [{ ox: 1920 + 1920 - 1, oy: 1079, scale: 2 }, true],
    [{ ox: 1920 + 1920, oy: 0, scale: 1 }, false],
    [{ ox: 2000, oy: 1080, scale: 1 }, false],
  ])('a scene mapped at %j is drawn on the second monitor: %s', (map, mine) => {
    expect(mapOnMonitor(SECOND, SIZE, map)).toBe(mine)
  })

  it('maps screenshot pixels through the screen to the page', () => {
    const { tx, ts } = sceneTransform(SECOND, { ox: 2045, oy: 250, scale: 2 })
    expect(tx(0, 0)).toEqual({ x: 100, y: 200 })
    expect(tx(250, 500)).toEqual({ x: 200, y: 400 })
    expect(ts(250)).toBe(100)
  })
})

describe('the mascot flight', () => {
  it.each([
    ['already close', { x: 100, y: 100 }, { x: 104, y: 103 }, null],
    ['coming in from off-screen', { x: -100, y: -100 }, { x: 500, y: 400 }, null],
    ['a short hop', { x: 0, y: 100 }, { x: 100, y: 100 }, { dur: 152, ctrl: { x: 50, y: 70 } }],
    ['a long way', { x: 0, y: 900 }, { x: 2000, y: 100 }, { dur: 320, ctrl: { x: 1000, y: 10 } }],
  ])('%s', (_name, from, to, want) => {
    const f = planFlight(from, to, 1000)
    if (want === null) return expect(f).toBeNull()
    expect(f!.dur).toBeCloseTo(want.dur)
    expect(f!.ctrl.x).toBeCloseTo(want.ctrl.x)
    expect(f!.ctrl.y).toBeCloseTo(want.ctrl.y)
  })

  it('starts at its origin, rises above both ends mid-way and lands on the target', () => {
    const f = planFlight({ x: 0, y: 100 }, { x: 200, y: 100 }, 0)!
    expect(flightAt(f, 0)).toEqual({ at: { x: 0, y: 100 }, done: false })
    const mid = flightAt(f, f.dur / 2)
    expect(mid.at.x).toBeCloseTo(100)
    expect(mid.at.y).toBeLessThan(100)
    expect(flightAt(f, f.dur)).toEqual({ at: { x: 200, y: 100 }, done: true })
    expect([0, 0.5, 1].map(easeInOutCubic)).toEqual([0, 0.5, 1])
  })

  it('follows the pointer by 60 % of the gap and settles within half a pixel', () => {
    expect(followStep({ x: 0, y: 0 }, { x: 100, y: 50 })).toEqual({ at: { x: 60, y: 30 }, settled: false })
    expect(followStep({ x: 99.7, y: 50 }, { x: 100, y: 50 })).toEqual({ at: { x: 100, y: 50 }, settled: true })
  })
})
