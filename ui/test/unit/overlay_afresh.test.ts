import { describe, expect, it } from 'vitest'
import { AFRESH_MOVING_MS, drawnPlaces, newAfresh, wantAfresh } from '../../overlay/lib/afresh'
import { advance, applyCursor, applyQev, initialState, type Frame } from '../../overlay/lib/state'

const at = (now: number): Frame => ({ origin: { x: 0, y: 0, s: 1 }, size: { w: 1920, h: 1080 }, now })

describe('painting the overlay afresh', () => {
  it('a pointer sweep asks at most every 250 ms while the mascot moves, and once when it rests', () => {
    const st = initialState()
    const a = newAfresh()
    const asked: number[] = []
    let now = 0
    for (let i = 0; i < 40; i++, now += 16) {
      if (i % 2 === 0) applyCursor(st, [300 + i * 30, 300 + i * 10], at(now))
      const moving = advance(st, now)
      if (wantAfresh(a, drawnPlaces(st, true), now, moving)) asked.push(now)
    }
    let moving = true
    while (moving && now < 5000) {
      now += 16
      moving = advance(st, now)
      if (wantAfresh(a, drawnPlaces(st, true), now, moving)) asked.push(now)
    }
    expect(moving).toBe(false)
    for (let k = 1; k < asked.length - 1; k++) expect(asked[k] - asked[k - 1]).toBeGreaterThanOrEqual(AFRESH_MOVING_MS)
    expect(asked[asked.length - 1]).toBe(now)
    // At rest nothing more is asked.
    expect(wantAfresh(a, drawnPlaces(st, true), now + 1000, false)).toBe(false)
  })

  it.each([
    ['the ring and bubble go', (st: ReturnType<typeof initialState>) => applyQev(st, { type: 'point', rect: null }, at(10), 0)],
    ['the pen tools go', (st: ReturnType<typeof initialState>) => applyQev(st, { type: 'pen', on: false }, at(10), 0)],
    ['the banner goes', (st: ReturnType<typeof initialState>) => applyQev(st, { type: 'agent', state: 'done' }, at(10), 0)],
  ])('%s: asked for', (_name, change) => {
    const st = initialState()
    applyCursor(st, [100, 100], at(0))
    applyQev(st, { type: 'point', rect: { x: 600, y: 400, w: 80, h: 30 }, label: 'Save' }, at(0), 0)
    applyQev(st, { type: 'pen', on: true }, at(0), 0)
    applyQev(st, { type: 'agent', state: 'start', say: 'Opening' }, at(0), 0)
    st.flight = null
    const a = newAfresh()
    wantAfresh(a, drawnPlaces(st, true), 0, false)
    change(st)
    st.flight = null
    expect(wantAfresh(a, drawnPlaces(st, true), 20, false)).toBe(true)
  })
})
