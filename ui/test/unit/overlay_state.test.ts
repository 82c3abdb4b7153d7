import { describe, expect, it } from 'vitest'
import { afterFirstPaint } from '../../shared/bridge/ready'
import { perchBeside } from '../../overlay/lib/buddy'
import type { Box } from '../../overlay/lib/geometry'
import {
  advance,
  agentText,
  applyCursor,
  applyQev,
  chooseColor,
  expire,
  initialState,
  mouthLevel,
  type Frame,
  type OverlayState,
} from '../../overlay/lib/state'

const FIRST = { x: 0, y: 0, s: 1 }
const SECOND = { x: 1920, y: 0, s: 1.25 }
const SIZE_1 = { w: 1920, h: 1080 }
const SIZE_2 = { w: 1536, h: 864 }
const at = (now: number, origin = FIRST, size = SIZE_1): Frame => ({ origin, size, now })

function pointed(st: OverlayState, rect: unknown, f: Frame, label = 'Save') {
  applyQev(st, { type: 'point', rect, how: 'uia', label }, f, 0)
}

describe('pointing', () => {
  it('only the monitor holding the box centre shows it; the other keeps following the pointer', () => {
    const one = initialState()
    const two = initialState()
    applyCursor(one, [500, 500], at(0))
    pointed(one, { x: 2045, y: 125, w: 100, h: 40 }, at(0))
    pointed(two, { x: 2045, y: 125, w: 100, h: 40 }, at(0, SECOND, SIZE_2))
    expect(one.lock).toBeNull()
    expect(one.bubble).toBe('')
    expect(one.buddy).toEqual({ x: 520, y: 518 })
    expect(two.lock).toMatchObject({ x: 100, y: 100, w: 80, h: 32, how: 'uia' })
    expect(two.bubble).toBe('Save')
  })

  it.each([
    ['30 px apart slides without a new flight', 30, false],
    ['50 px apart starts a flight', 50, true],
  ])('%s', (_name, dx, flies) => {
    const st = initialState()
    applyCursor(st, [100, 100], at(0))
    pointed(st, { x: 600, y: 400, w: 80, h: 30 }, at(0))
    expect(st.flight).not.toBeNull()
    st.flight = null
    st.buddy = { x: 712, y: 427 }
    pointed(st, { x: 600 + dx, y: 400, w: 80, h: 30 }, at(500))
    expect(st.flight !== null).toBe(flies)
    if (!flies) expect(st.buddy).toEqual({ x: 712 + dx, y: 427 })
  })

  it('a cleared pointer drops box and label and sends the mascot back to the pointer', () => {
    const st = initialState()
    applyCursor(st, [100, 100], at(0))
    pointed(st, { x: 600, y: 400, w: 80, h: 30 }, at(0))
    st.flight = null
    st.buddy = { x: 712, y: 427 }
    applyQev(st, { type: 'point', rect: null }, at(10), 0)
    expect([st.lock, st.bubble]).toEqual([null, ''])
    expect((st.flight as OverlayState['flight'])?.to).toEqual({ x: 120, y: 118 })
  })

  it('a box that moves to another monitor leaves this one', () => {
    const st = initialState()
    pointed(st, { x: 600, y: 400, w: 80, h: 30 }, at(0))
    pointed(st, { x: 2600, y: 400, w: 80, h: 30 }, at(10))
    expect(st.lock).toBeNull()
  })

  it('a missing label gives an empty bubble; a broken rectangle counts as none', () => {
    const st = initialState()
    applyQev(st, { type: 'point', rect: { x: 10, y: 10, w: 20, h: 20 } }, at(0), 0)
    expect(st.bubble).toBe('')
    applyQev(st, { type: 'point', rect: { x: 'a', y: 10, w: 20, h: 20 }, label: 'x' }, at(0), 0)
    expect(st.lock).toBeNull()
  })
})

describe('the mascot beside the ring', () => {
  const PAGE = { w: 1920, h: 1080 }
  // The ring with its corner marks reaches 13 px outside the box.
  const ringed = (b: Box): Box => ({ x: b.x - 13, y: b.y - 13, w: b.w + 26, h: b.h + 26 })
  const overlaps = (a: Box, b: Box) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h
  it.each([
    ['a 14x15 checkbox', { x: 600, y: 400, w: 14, h: 15 }, 'right'],
    ['a 33 px toolbar button', { x: 40, y: 60, w: 33, h: 33 }, 'right'],
    ['a wide text field', { x: 200, y: 500, w: 900, h: 28 }, 'right'],
    ['a button at the right edge', { x: 1880, y: 300, w: 40, h: 30 }, 'left'],
    ['a bar as wide as the screen', { x: 0, y: 0, w: 1920, h: 40 }, 'below'],
    ['a bar at the bottom as wide as the screen', { x: 0, y: 1040, w: 1920, h: 40 }, 'above'],
  ])('%s: on the page, clear of the ring (%s)', (_name, box, side) => {
    const p = perchBeside(box, PAGE)
    const body = { x: p.x - 16, y: p.y - 16, w: 32, h: 32 }
    expect(overlaps(body, ringed(box))).toBe(false)
    expect(body.x >= 0 && body.y >= 0 && body.x + 32 <= PAGE.w && body.y + 32 <= PAGE.h).toBe(true)
    const where = body.x >= box.x + box.w ? 'right' : body.x + 32 <= box.x ? 'left' : body.y >= box.y + box.h ? 'below' : 'above'
    expect(where).toBe(side)
  })

  it('a pointed box puts the mascot there, clear of it, on whichever monitor holds it', () => {
    const st = initialState()
    pointed(st, { x: 2045, y: 125, w: 100, h: 40 }, at(0, SECOND, SIZE_2))
    expect(st.lock!.perch).toEqual(perchBeside({ x: 100, y: 100, w: 80, h: 32 }, SIZE_2))
  })
})

describe('animation frames', () => {
  it('a flight lands on the box, then the mascot sits there and the loop sleeps', () => {
    const st = initialState()
    applyCursor(st, [100, 100], at(0))
    pointed(st, { x: 600, y: 400, w: 80, h: 30 }, at(0))
    const dur = st.flight!.dur
    expect(advance(st, dur / 2)).toBe(true)
    expect(st.buddy.y).toBeLessThan((118 + 427) / 2 - 40)
    expect(advance(st, dur)).toBe(true)
    expect([st.flight, st.buddy]).toEqual([null, { x: 712, y: 427 }])
    expect(advance(st, dur + 16)).toBe(false)
  })

  it('following the pointer settles after a few frames', () => {
    const st = initialState()
    applyCursor(st, [100, 100], at(0))
    applyCursor(st, [400, 100], at(0))
    let frames = 0
    while (advance(st, frames * 16) && frames < 100) frames++
    expect(st.buddy).toEqual({ x: 420, y: 118 })
    expect(frames).toBeGreaterThan(3)
    expect(frames).toBeLessThan(12)
  })

  it('keeps running while a finished laser stroke fades, and drops it after', () => {
    const st = initialState()
    st.strokes.push(
      { tool: 'laser', color: '#ff3b5c', points: [{ x: 1, y: 1 }], t: 100 },
      { tool: 'pen', color: '#fff', points: [{ x: 1, y: 1 }], t: 100 },
    )
    expect(advance(st, 1499)).toBe(true)
    expect(advance(st, 1500)).toBe(false)
    expect(st.strokes.map((s) => s.tool)).toEqual(['pen'])
  })
})

describe('the pointer', () => {
  it('off this monitor with nothing pointed, the mascot leaves; back on, it appears beside the pointer', () => {
    const st = initialState()
    applyCursor(st, [300, 200], at(0))
    expect(st.buddy).toEqual({ x: 320, y: 218 })
    applyCursor(st, [3000, 200], at(0))
    expect([st.cursor, st.buddy]).toEqual([null, { x: -100, y: -100 }])
    applyCursor(st, 'garbage', at(0))
    expect(st.cursor).toBeNull()
  })

  it('with a box pointed the mascot stays even when the pointer leaves', () => {
    const st = initialState()
    pointed(st, { x: 600, y: 400, w: 80, h: 30 }, at(0))
    applyCursor(st, [3000, 200], at(0))
    expect(st.buddy).toEqual({ x: 712, y: 427 })
  })
})

describe('other events', () => {
  it.each([
    [{ state: 'start', say: 'Opening Files', goal: 'g' }, 'Opening Files'],
    [{ state: 'step', say: '', goal: 'Rename the report' }, 'Rename the report'],
    [{ state: 'step' }, 'Working…'],
    [{ state: 'end', say: 'x' }, null],
    [{ state: 'stopped' }, null],
  ])('agent %j gives the banner %j', (ev, text) => {
    expect(agentText(ev)).toBe(text)
  })

  it.each([
    [{ v: 0.4, shape: 'A' }, 0.4, 'A'],
    [{ v: 3, shape: 7 }, 1, ''],
    [{ v: -1 }, 0, ''],
    [{ v: 'loud', shape: 'O' }, 0, 'O'],
  ])('mouth %j is stored as %d / %j and counts for 400 ms', (ev, v, shape) => {
    const st = initialState()
    expect(mouthLevel(st, 0)).toBe(-1)
    applyQev(st, { type: 'mouth', ...ev }, at(1000), 0)
    expect([st.mouth.v, st.mouth.shape]).toEqual([v, shape])
    expect(mouthLevel(st, 1399)).toBe(v)
    expect(mouthLevel(st, 1400)).toBe(-1)
  })

  it('the laser trail keeps young points, at most 40, and clears 700 ms after the last', () => {
    const st = initialState()
    applyQev(st, { type: 'laser', x: 10, y: 10 }, at(0), 0)
    applyQev(st, { type: 'laser', x: 20, y: 10 }, at(590), 0)
    applyQev(st, { type: 'laser', x: 30, y: 10 }, at(610), 0)
    expect(st.laser.map((p) => p.x)).toEqual([20, 30])
    for (let i = 0; i < 50; i++) applyQev(st, { type: 'laser', x: i, y: 0 }, at(620 + i), 0)
    expect(st.laser).toHaveLength(40)
    expect(st.laser.at(-1)?.x).toBe(49)
    applyQev(st, { type: 'laser', x: 5000, y: 0 }, at(680), 0)
    expect(st.laser.at(-1)?.x).toBe(49)
    expect(expire(st, 1368)).toBe(true)
    expect(expire(st, 1369)).toBe(false)
    expect(st.laser).toEqual([])
  })

  it('the circle flash shows where its centre is, for 2200 ms, a new one restarting the time', () => {
    const st = initialState()
    applyQev(st, { type: 'handcircle', rect: { x: 2000, y: 100, w: 200, h: 100 } }, at(0), 0)
    expect(st.circle).toBeNull()
    const two = initialState()
    applyQev(two, { type: 'handcircle', rect: { x: 2000, y: 100, w: 200, h: 100 } }, at(0, SECOND, SIZE_2), 0)
    expect(two.circle?.box).toEqual({ x: 64, y: 80, w: 160, h: 80 })
    applyQev(two, { type: 'handcircle', rect: { x: 2000, y: 100, w: 200, h: 100 } }, at(1000, SECOND, SIZE_2), 0)
    expect(expire(two, 3199)).toBe(true)
    expect(expire(two, 3200)).toBe(false)
    expect(two.circle).toBeNull()
  })

  it.each([
    ['a screen scene on this monitor shows', { canvas: 'screen', map: { ox: 10, oy: 10, scale: 1 } }, true],
    ['a screen scene on another monitor does not', { canvas: 'screen', map: { ox: 2000, oy: 10, scale: 1 } }, false],
    ['a screen scene without a map does not', { canvas: 'screen', map: null }, false],
    ['a board scene clears it', { canvas: 'board', map: null }, false],
    ['a clear clears it', { canvas: 'screen', map: { ox: 10, oy: 10, scale: 1 }, scene: null }, false],
  ])('%s', (_name, ev, shown) => {
    const st = initialState()
    st.scene = { scene: { steps: [] }, map: { ox: 0, oy: 0, scale: 1 }, id: 1 }
    applyQev(st, { type: 'scene', scene: { title: 't', steps: [] }, ...ev }, at(0), 2)
    expect(st.scene?.id === 2).toBe(shown)
    if (!shown) expect(st.scene).toBeNull()
  })

  it('an error removes the screen scene, done does not', () => {
    const st = initialState()
    applyQev(st, { type: 'scene', canvas: 'screen', scene: { steps: [] }, map: { ox: 0, oy: 0, scale: 1 } }, at(0), 1)
    applyQev(st, { type: 'done', text: '' }, at(0), 1)
    expect(st.scene).not.toBeNull()
    applyQev(st, { type: 'error', text: 'x' }, at(0), 1)
    expect(st.scene).toBeNull()
  })

  it('pen off drops every stroke; a colour picked with the laser switches to the pen', () => {
    const st = initialState()
    applyQev(st, { type: 'pen', on: true }, at(0), 0)
    st.strokes.push({ tool: 'pen', color: '#fff', points: [{ x: 1, y: 1 }], t: 0 })
    st.pen.tool = 'laser'
    chooseColor(st, '#3FCF8E')
    expect(st.pen).toEqual({ on: true, tool: 'pen', color: '#3FCF8E' })
    applyQev(st, { type: 'pen', on: false }, at(0), 0)
    expect([st.pen.on, st.strokes]).toEqual([false, []])
  })

  it('ignores what is not an event', () => {
    const st = initialState()
    for (const junk of [null, 'text', 3, [], { type: 'mood', mood: 5 }]) applyQev(st, junk, at(0), 0)
    expect(st).toEqual(initialState())
  })
})

describe('ready after the first paint', () => {
  function env(hidden: boolean) {
    const frames: (() => void)[] = []
    const later: (() => void)[] = []
    return {
      frames,
      later,
      env: { frame: (fn: () => void) => frames.push(fn), hidden: () => hidden, soon: (fn: () => void) => later.push(fn) },
      runFrame: () => frames.splice(0).forEach((f) => f()),
    }
  }

  it('a visible page is ready two animation frames later, once', () => {
    const e = env(false)
    let calls = 0
    afterFirstPaint(() => calls++, e.env)
    e.runFrame()
    expect(calls).toBe(0)
    e.runFrame()
    expect([calls, e.later.length]).toEqual([1, 0])
  })

  it('a page in a window built hidden, which gets no frames, is ready anyway, once', () => {
    const e = env(true)
    let calls = 0
    afterFirstPaint(() => calls++, e.env)
    e.later.forEach((f) => f())
    expect(calls).toBe(1)
    e.runFrame()
    e.runFrame()
    expect(calls).toBe(1)
  })
})
