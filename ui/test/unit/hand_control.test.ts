import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { PageEvent } from '../../shared/bridge/events'
import { applyHandMap, loadHandMap, loadHandScheme, saveHandMap, saveHandScheme } from '../../shared/hands/handSettings'
import { HandControl, type HandView } from '../../handmouse/lib/handControl'
import type { GestureEvent } from '../../handmouse/lib/gestureEvent'

// A bridge whose hand_mouse calls can be held open, like a slow program.
function rig(opts: { hold?: boolean } = {}) {
  const calls: Array<{ name: string; args: Record<string, unknown> }> = []
  const emitted: PageEvent[] = []
  const pending: Array<() => void> = []
  let clock = 1000
  const view: HandView = { paused: false, ring: 0, flash: '', keyboardShown: false }
  const control = new HandControl(view, {
    invoke: (name, args) => {
      calls.push({ name, args })
      if (name === 'keyboard_toggle') return Promise.resolve(true)
      if (!opts.hold) return Promise.resolve(false)
      return new Promise((r) => pending.push(() => r(false)))
    },
    emit: (e) => emitted.push(e),
    now: () => clock,
  })
  control.scheme = 'classic'
  const send = async (t: number, ...events: GestureEvent[]) => {
    clock = t
    events.forEach((e) => control.onEvent(e))
    await new Promise((res) => setImmediate(res))
  }
  const release = async () => {
    while (pending.length) {
      pending.shift()!()
      await new Promise((r) => setTimeout(r, 0))
    }
  }
  const acts = () => calls.filter((c) => c.name === 'hand_mouse').map((c) => c.args)
  return { control, view, calls, emitted, send, release, acts }
}

const brief = (args: Record<string, unknown>[]) => args.map((a) => (a.n === undefined ? a.act : `${a.act} ${a.n}`))

describe('hand control page logic', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }))
  afterEach(() => vi.useRealTimers())

  it('many points during a slow call leave one waiting move, which carries the newest point', async () => {
    const r = rig({ hold: true })
    for (let i = 0; i < 10; i++) await r.send(1000 + i * 20, { type: 'point', x: 0.1 * i, y: 0.5, hold: 0 })
    expect(r.acts()).toHaveLength(1)
    vi.useRealTimers()
    await r.release()
    expect(r.acts()).toEqual([
      { act: 'move', x: 0, y: 0.5, ev: { type: 'point', x: 0, y: 0.5, hold: 0 } },
      { act: 'move', x: 0.9, y: 0.5, ev: { type: 'point', x: 0.9, y: 0.5, hold: 0 } },
    ])
  })

  it('points closer than 12 ms apart move once', async () => {
    const r = rig()
    await r.send(1000, { type: 'point', x: 0.1, y: 0.1 })
    await r.send(1010, { type: 'point', x: 0.2, y: 0.1 })
    await r.send(1013, { type: 'point', x: 0.3, y: 0.1 })
    expect(r.acts().map((a) => a.x)).toEqual([0.1, 0.3])
  })

  it('a grab held 320 ms presses at its origin; grabend lets go; a tap right after clicks nothing', async () => {
    const r = rig()
    await r.send(1000, { type: 'grabstart', x: 0.4, y: 0.4 })
    await r.send(1200, { type: 'grab', x: 0.42, y: 0.4, dx: 0.02, dy: 0 })
    await r.send(1330, { type: 'grab', x: 0.43, y: 0.4, dx: 0.01, dy: 0 })
    expect(r.acts()[2]).toEqual({ act: 'down', x: 0.4, y: 0.4, ev: { type: 'grab', x: 0.43, y: 0.4, dx: 0.01, dy: 0 } })
    expect(r.view.flash).toBe('Drag')
    await r.send(1400, { type: 'grabend', x: 0.5, y: 0.4 })
    await r.send(1410, { type: 'tap', x: 0.5, y: 0.4 })
    await r.send(1430, { type: 'tap', x: 0.5, y: 0.4 })
    expect(brief(r.acts())).toEqual(['move', 'move', 'down', 'up', 'click'])
  })

  it('a grab moved 0.035 starts the drag at once; one released early only moves', async () => {
    const r = rig()
    await r.send(1000, { type: 'grabstart', x: 0.4, y: 0.4 })
    await r.send(1050, { type: 'grab', x: 0.44, y: 0.4 })
    await r.send(2000, { type: 'grabstart', x: 0.6, y: 0.6 }, { type: 'grabend', x: 0.6, y: 0.6 })
    expect(brief(r.acts())).toEqual(['move', 'down', 'up', 'move', 'none'])
  })

  it('a pull that begins during a drag lets go of the button first', async () => {
    const r = rig()
    await r.send(1000, { type: 'grabstart', x: 0.4, y: 0.4 })
    await r.send(1400, { type: 'grab', x: 0.4, y: 0.4 })
    await r.send(1420, { type: 'pullstart', x: 0.5, y: 0.4 }, { type: 'pull', x: 0.5, y: 0.4, amount: 0, dist: 0.2 })
    expect(brief(r.acts())).toEqual(['move', 'down', 'up', 'none', 'none'])
  })

  it('slow scrolling sends one notch on every third step; sideways scrolls horizontally', async () => {
    const r = rig()
    await r.send(1000, { type: 'scrollstart', x: 0.5, y: 0.5 })
    for (let i = 0; i < 6; i++) await r.send(1100 + i * 20, { type: 'scroll', dx: 0, dy: -0.01, x: 0.5, y: 0.5 })
    await r.send(1300, { type: 'scroll', dx: 0.07, dy: 0, x: 0.5, y: 0.5 })
    expect(brief(r.acts())).toEqual(['none', 'none', 'none', 'scroll 1', 'none', 'none', 'scroll 1', 'hscroll -2'])
  })

  it.each([
    [{ type: 'swipe', dir: 'up', x: 0.5, y: 0.5 }, 'scroll 5', 'Scroll down'],
    [{ type: 'swipe', dir: 'down', x: 0.5, y: 0.5 }, 'scroll -5', 'Scroll up'],
    [{ type: 'swipe', dir: 'left', x: 0.5, y: 0.5 }, 'back', 'Back'],
    [{ type: 'swipe', dir: 'right', x: 0.5, y: 0.5 }, 'forward', 'Forward'],
    [{ type: 'select', x: 0.5, y: 0.5 }, 'click', 'Click'],
    [{ type: 'rightclick', x: 0.5, y: 0.5 }, 'right', 'Right click'],
    [{ type: 'dblclick', x: 0.5, y: 0.5 }, 'double', 'Double click'],
    [{ type: 'doubletap', x: 0.5, y: 0.5 }, 'none', 'Double click'],
    [{ type: 'zoom', factor: 1.1, x: 0.5, y: 0.5 }, 'zoom 1', 'Zoom in'],
    [{ type: 'zoom', factor: 0.9, x: 0.5, y: 0.5 }, 'zoom -1', 'Zoom out'],
    [{ type: 'zoom', factor: 1.02, x: 0.5, y: 0.5 }, 'none', ''],
    [{ type: 'laser', x: 0.5, y: 0.5 }, 'laser', ''],
  ] as Array<[GestureEvent, string, string]>)('%j sends %s and flashes %j', async (e, act, flash) => {
    const r = rig()
    await r.send(1000, e)
    expect(brief(r.acts())).toEqual([act])
    expect(r.view.flash).toBe(flash)
  })

  it('a double click goes out as a double tap; zoom steps keep 140 ms apart', async () => {
    const r = rig()
    await r.send(1000, { type: 'dblclick', x: 0.5, y: 0.5 })
    expect(r.acts()[0].ev).toEqual({ type: 'doubletap', x: 0.5, y: 0.5 })
    await r.send(1100, { type: 'zoom', factor: 1.2 })
    await r.send(1200, { type: 'zoom', factor: 1.2 })
    await r.send(1300, { type: 'zoom', factor: 1.2 })
    expect(brief(r.acts())).toEqual(['double', 'zoom 1', 'none', 'zoom 1'])
  })

  it('talk, thumbs and stop go to the other windows, not to the mouse', async () => {
    const r = rig()
    await r.send(
      1000,
      { type: 'talkstart' },
      { type: 'approve' },
      { type: 'deny' },
      { type: 'stop' },
      { type: 'talkend' },
      { type: 'talkend' },
    )
    expect(r.emitted).toEqual([
      { type: 'ptt', down: true, source: 'hand' },
      { type: 'handconfirm', ok: true },
      { type: 'handconfirm', ok: false },
      { type: 'handstop' },
      { type: 'ptt', down: false, source: 'hand' },
    ])
    expect(r.acts()).toEqual([])
  })

  it('pausing during a drag and a talk lets go, stops the talk and resets; paused, only a fist resumes', async () => {
    const r = rig()
    await r.send(1000, { type: 'grabstart', x: 0.4, y: 0.4 }, { type: 'talkstart' })
    await r.send(1400, { type: 'grab', x: 0.4, y: 0.4 })
    await r.send(1500, { type: 'fist' })
    expect(r.view.paused).toBe(true)
    expect(r.view.flash).toBe('Paused · fist again to resume')
    expect(r.acts().slice(2)).toEqual([
      { act: 'up', ev: { type: 'grabend' } },
      { act: 'reset', ev: null },
    ])
    expect(r.emitted.at(-1)).toEqual({ type: 'ptt', down: false, source: 'hand' })
    await r.send(1600, { type: 'select', x: 0.1, y: 0.1 }, { type: 'stop' })
    expect(r.acts()).toHaveLength(4)
    await r.send(1700, { type: 'fist' })
    expect(r.view.paused).toBe(false)
    expect(r.view.flash).toBe('Hand control on')
  })

  it('circles ask through hand_circle; a failure is flashed', async () => {
    const r = rig()
    await r.send(1000, { type: 'circle', x0: 0.1, y0: 0.2, x1: 0.3, y1: 0.4 })
    expect(r.calls).toEqual([{ name: 'hand_circle', args: { x0: 0.1, y0: 0.2, x1: 0.3, y1: 0.4 } }])
    expect(r.view.flash).toBe('Circled: asking Mentovo')
  })

  it('the flash clears after 1.1 s; the keyboard gesture toggles the keyboard', async () => {
    const r = rig()
    await r.send(1000, { type: 'keyboard' })
    await Promise.resolve()
    expect(r.view.keyboardShown).toBe(true)
    expect(r.view.flash).toBe('Keyboard on · hold still on a key to type')
    vi.advanceTimersByTime(1100)
    expect(r.view.flash).toBe('')
  })

  it('drained waits for the calls queued before it', async () => {
    const r = rig({ hold: true })
    await r.send(1000, { type: 'select', x: 0.1, y: 0.1 }, { type: 'rightclick', x: 0.1, y: 0.1 })
    let done = false
    void r.control.drained().then(() => (done = true))
    vi.useRealTimers()
    await new Promise((res) => setTimeout(res, 0))
    expect(done).toBe(false)
    await r.release()
    expect(done).toBe(true)
  })
})

describe('simple gesture map', () => {
  let store: Record<string, string>
  beforeEach(() => {
    store = {}
    vi.stubGlobal('localStorage', {
      getItem: (k: string) => store[k] ?? null,
      setItem: (k: string, v: string) => void (store[k] = v),
      removeItem: (k: string) => void delete store[k],
    })
  })
  afterEach(() => vi.unstubAllGlobals())

  it.each([
    [null, { hold: 'click', peacehold: 'right', pinchtap: 'none', thumbs: 'answer', circle: 'none' }],
    ['not json', { hold: 'click', peacehold: 'right', pinchtap: 'none', thumbs: 'answer', circle: 'none' }],
    [
      '{"hold":"right","thumbs":"none","circle":"ask","pinchtap":"bogus"}',
      { hold: 'right', peacehold: 'right', pinchtap: 'none', thumbs: 'none', circle: 'ask' },
    ],
    ['[1,2]', { hold: 'click', peacehold: 'right', pinchtap: 'none', thumbs: 'answer', circle: 'none' }],
  ])('stored %s loads as %j', (stored, map) => {
    if (stored !== null) store['qev.handmap'] = stored
    expect(loadHandMap()).toEqual(map)
  })

  it('saving validates and stores all five choices', () => {
    expect(saveHandMap({ hold: 'double', circle: 'nope' })).toMatchObject({ hold: 'double', circle: 'none' })
    expect(JSON.parse(store['qev.handmap'])).toEqual({
      hold: 'double',
      peacehold: 'right',
      pinchtap: 'none',
      thumbs: 'answer',
      circle: 'none',
    })
  })

  it('the scheme is classic only when stored so', () => {
    expect(loadHandScheme()).toBe('simple')
    saveHandScheme('classic')
    expect(loadHandScheme()).toBe('classic')
    saveHandScheme('fancy')
    expect(store['qev.handscheme']).toBe('simple')
  })

  it.each([
    ['hold', { hold: 'click' }, 'select'],
    ['hold', { hold: 'double' }, 'dblclick'],
    ['peacehold', { peacehold: 'right' }, 'rightclick'],
    ['pinchtap', { pinchtap: 'none' }, null],
    ['approve', { thumbs: 'none' }, null],
    ['deny', { thumbs: 'answer' }, 'deny'],
    ['circle', { circle: 'none' }, null],
    ['circle', { circle: 'ask' }, 'circle'],
    ['grab', { hold: 'none' }, 'grab'],
  ])('%s with %j becomes %s', (type, choice, out) => {
    const map = { ...loadHandMap(), ...choice } as ReturnType<typeof loadHandMap>
    expect(applyHandMap({ type, x: 0.5 }, map)?.type ?? null).toBe(out)
  })

  it('with thumbs and circle off, the page sends no confirmation and asks nothing', async () => {
    const calls: string[] = []
    const emitted: PageEvent[] = []
    saveHandMap({ thumbs: 'none', circle: 'none' })
    const view: HandView = { paused: false, ring: 0, flash: '', keyboardShown: false }
    const control = new HandControl(view, { invoke: async (n) => void calls.push(n), emit: (e) => emitted.push(e) })
    control.map = loadHandMap()
    control.onEvent({ type: 'approve' })
    control.onEvent({ type: 'circle', x0: 0, y0: 0, x1: 0.2, y1: 0.2 })
    control.onEvent({ type: 'hold', x: 0.3, y: 0.3 })
    await Promise.resolve()
    expect(emitted).toEqual([])
    expect(calls).toEqual(['hand_mouse'])
  })
})
