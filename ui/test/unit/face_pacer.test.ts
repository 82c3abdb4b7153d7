import { describe, expect, it } from 'vitest'
import { createFacePacer, untilBeat, type PacerTimers } from '../../shared/avatar/facePacer'

// Timers that run only when told: each armed one is a wake-up of the page.
function manualTimers() {
  const pending = new Map<number, { fn: () => void; pace: number | 'frame' }>()
  let seq = 0
  const timers: PacerTimers = {
    now: () => 0,
    later: (fn, ms) => (pending.set(++seq, { fn, pace: ms }), seq),
    cancelLater: (h) => pending.delete(h as number),
    onFrame: (fn) => (pending.set(++seq, { fn, pace: 'frame' }), seq),
    cancelFrame: (h) => pending.delete(h as number),
  }
  const fire = (pace: number | 'frame') => {
    for (const [h, p] of [...pending]) {
      if (p.pace !== pace) continue
      pending.delete(h)
      p.fn()
    }
  }
  return { timers, pending, fire }
}

describe('the page clock of the faces', () => {
  it('draws faces paced alike in one wake-up, and each pace on its own', () => {
    const m = manualTimers()
    const pacer = createFacePacer(m.timers)
    const drawn: string[] = []
    pacer.next(200, () => drawn.push('header'))
    pacer.next(200, () => drawn.push('home'))
    pacer.next('frame', () => drawn.push('talking'))
    pacer.next(1000, () => drawn.push('hidden'))
    expect(m.pending.size).toBe(3)
    m.fire(200)
    expect(drawn).toEqual(['header', 'home'])
    m.fire('frame')
    m.fire(1000)
    expect(drawn).toEqual(['header', 'home', 'talking', 'hidden'])
    expect(m.pending.size).toBe(0)
  })

  it('arms a new beat for a face that asks again while drawing', () => {
    const m = manualTimers()
    const pacer = createFacePacer(m.timers)
    let frames = 0
    const draw = () => {
      frames += 1
      pacer.next(200, draw)
    }
    pacer.next(200, draw)
    m.fire(200)
    m.fire(200)
    expect(frames).toBe(2)
    expect(m.pending.size).toBe(1)
  })

  it('takes a frame back, and stops the clock when no face waits', () => {
    const m = manualTimers()
    const pacer = createFacePacer(m.timers)
    const drawn: string[] = []
    const dropHeader = pacer.next(200, () => drawn.push('header'))
    const dropHome = pacer.next(200, () => drawn.push('home'))
    dropHeader()
    m.fire(200)
    expect(drawn).toEqual(['home'])
    dropHome() // after its beat: nothing left to take back
    const dropLast = pacer.next(200, () => drawn.push('late'))
    dropLast()
    expect(m.pending.size).toBe(0)
    m.fire(200)
    expect(drawn).toEqual(['home'])
  })

  it.each([
    ['on a beat waits a whole pace', 200, 1_700_000_000_000, 200],
    ['between beats waits for the next', 200, 1_700_000_000_130, 70],
    ['just before a second', 1000, 1_700_000_000_999, 1],
    ['just after a second', 1000, 1_700_000_001_001, 999],
    ['from a clock before 1970', 1000, -250, 250],
  ])('lands a beat on the wall clock: %s', (_name, pace, now, wait) => {
    expect(untilBeat(pace, now)).toBe(wait)
  })

  it('arms each beat for the wall-clock multiple, whenever a face asks', () => {
    const waits: number[] = []
    let now = 5_040
    const pacer = createFacePacer({
      now: () => now,
      later: (_fn, ms) => waits.push(ms),
      cancelLater: () => undefined,
      onFrame: () => 0,
      cancelFrame: () => undefined,
    })
    pacer.next(1000, () => undefined)
    now = 5_310
    pacer.next(200, () => undefined)
    expect(waits).toEqual([960, 90])
  })
})
