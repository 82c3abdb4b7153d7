import { afterEach, describe, expect, it, vi } from 'vitest'
import { createReporter, formatRejection, formatVueError, formatWindowError } from '../../shared/bridge/errorReporter'
import { ICONS, iconPath } from '../../shared/look/icons'
import { createSounds } from '../../shared/look/sounds'
import { throughProgram } from '../../shared/bridge/serverFiles'
import { cutChars, cutUnits } from '../../shared/bridge/text'

describe('bridge adapter', () => {
  afterEach(() => {
    vi.resetModules()
    delete (globalThis as { window?: unknown }).window
  })

  async function withHost(host: Record<string, unknown>) {
    ;(globalThis as { window?: unknown }).window = { __mentovo: host }
    return import('../../shared/bridge/bridge')
  }

  it('resolves with the value, rejects with the plain string, sends {} when args are omitted', async () => {
    const seen: [string, unknown][] = []
    const bridge = await withHost({
      invoke: (name: string, args: unknown) => {
        seen.push([name, args])
        if (name === 'bad') return Promise.reject(new Error('No such thing.'))
        if (name === 'worse') return Promise.reject('Plain text.')
        if (name === 'nothing') return Promise.resolve(undefined)
        return Promise.resolve({ voice: 'x', n: [1] })
      },
      on: () => {},
      emit: () => {},
      window: () => Promise.resolve(true),
    })
    await expect(bridge.invokeCommand('get_config')).resolves.toEqual({ voice: 'x', n: [1] })
    expect(seen[0]).toEqual(['get_config', {}])
    await expect(bridge.invokeCommand('nothing')).resolves.toBeNull()
    for (const name of ['bad', 'worse']) {
      const reason = await bridge.invokeCommand(name).catch((r: unknown) => r)
      expect(typeof reason).toBe('string')
    }
    await expect(bridge.invokeCommand('bad')).rejects.toBe('No such thing.')
    await expect(bridge.currentWindow.isMaximized()).resolves.toBe(true)
  })

  it('delivers events in order to listeners that can unsubscribe; only objects with a type are events', async () => {
    let push: (event: string, payload: unknown) => void = () => {}
    const bridge = await withHost({
      invoke: () => Promise.resolve(null),
      on: (h: typeof push) => (push = h),
      emit: () => {},
      window: () => Promise.resolve(null),
    })
    const got: unknown[] = []
    const off = bridge.onQev((p) => got.push(p))
    bridge.onCursor((p) => got.push(['cursor', p]))
    push('qev', { type: 'a' })
    for (const junk of ['{"type":"b"}', null, [{ type: 'b' }], { type: 5 }]) push('qev', junk)
    push('qev', { type: 'b' })
    push('cursor', [3, 4])
    off()
    push('qev', { type: 'c' })
    expect(got).toEqual([{ type: 'a' }, { type: 'b' }, ['cursor', [3, 4]]])
  })

  it('hands the page event to the host as a value, not as JSON text', async () => {
    const sent: [string, unknown][] = []
    const bridge = await withHost({
      invoke: () => Promise.resolve(null),
      on: () => {},
      emit: (event: string, payload: unknown) => sent.push([event, payload]),
      window: () => Promise.resolve(null),
    })
    bridge.emitQev({ type: 'mouth', v: 0.5, shape: '' })
    expect(sent).toEqual([['qev', { type: 'mouth', v: 0.5, shape: '' }]])
  })

  it('emitQev swallows a failing host', async () => {
    const bridge = await withHost({
      invoke: () => Promise.resolve(null),
      on: () => {},
      emit: () => {
        throw new Error('gone')
      },
      window: () => Promise.resolve(null),
    })
    expect(() => bridge.emitQev({ type: 'mouth', v: 0.5, shape: '' })).not.toThrow()
  })

  it('without a host every command rejects with a string', async () => {
    const bridge = await import('../../shared/bridge/bridge')
    await expect(bridge.invokeCommand('get_config')).rejects.toBeTypeOf('string')
  })
})

describe('error reporter', () => {
  it('sends at most 10 reports per page load', () => {
    const send = vi.fn(() => Promise.resolve(null))
    const report = createReporter('panel', send)
    for (let i = 0; i < 15; i++) report(`boom ${i}`)
    expect(send).toHaveBeenCalledTimes(10)
    expect(send).toHaveBeenCalledWith('report_error', { place: 'panel', msg: 'boom 0' })
  })

  it('a rejecting report_error causes no further report and no throw', async () => {
    const send = vi.fn(() => Promise.reject('offline'))
    const report = createReporter('panel', send)
    report('one')
    await new Promise((r) => setTimeout(r, 0))
    expect(send).toHaveBeenCalledTimes(1)
  })

  it('cuts to 400 UTF-16 units without a lone surrogate', () => {
    const send = vi.fn((_n: string, _a: Record<string, unknown>) => Promise.resolve(null))
    createReporter('studio', send)('x'.repeat(399) + '😀' + 'tail')
    const msg = send.mock.calls[0][1].msg as string
    expect(msg).toBe('x'.repeat(399))
    expect(JSON.stringify(msg)).not.toMatch(/\\ud[89ab]/i)
  })

  it('formats the three sources', () => {
    expect(formatWindowError('x is undefined', 'app://local/assets/panel-abc.js?v=1', 12)).toBe('x is undefined @ panel-abc.js:12')
    expect(formatRejection(new Error('nope'))).toBe('unhandled: nope')
    expect(formatRejection('plain')).toBe('unhandled: plain')
    expect(formatVueError(new Error('bad'), 'render function')).toBe('bad (render function)')
  })
})

describe('text cuts', () => {
  it('cutChars keeps whole characters; cutUnits never ends on a high surrogate', () => {
    expect(cutChars('a😀b', 2)).toBe('a😀')
    expect(cutUnits('a😀b', 2)).toBe('a')
    expect(cutUnits('abc', 5)).toBe('abc')
  })
})

describe('icons', () => {
  const names =
    'chat plus minus x check learn cube help pen settings mic wave send stop search code target cursor refresh copy folder play trash link external camera sun left right up down thumbUp thumbDown info alert film hand plug phone user bot brain keyboard eye update pin maximize skip logout card star board eraser laser text shape select undo redo upload file sparkle scan layers lock restore record crown download clip image video moon flame calendar mouse'.split(
      ' ',
    )
  it('every named icon has a drawing and an unknown name draws info', () => {
    for (const n of names) expect(ICONS[n], n).toBeTruthy()
    expect(iconPath('no-such-icon')).toBe(ICONS.info)
  })
})

describe('sounds', () => {
  function fakeAudio() {
    const param = () => ({ value: 0, setValueAtTime: vi.fn(), exponentialRampToValueAtTime: vi.fn(), linearRampToValueAtTime: vi.fn() })
    const node = () => ({
      connect: vi.fn((n: unknown) => n),
      start: vi.fn(),
      stop: vi.fn(),
      type: '',
      frequency: param(),
      gain: param(),
      Q: param(),
      buffer: null,
    })
    const ctx = {
      state: 'running',
      currentTime: 0,
      sampleRate: 8000,
      destination: {},
      createOscillator: vi.fn(node),
      createGain: vi.fn(node),
      createBiquadFilter: vi.fn(node),
      createBufferSource: vi.fn(node),
      createBuffer: vi.fn(() => ({ getChannelData: () => new Float32Array(10) })),
      suspend: vi.fn(() => Promise.resolve()),
      resume: vi.fn(() => Promise.resolve()),
    }
    const timers: { fn: () => void; ms: number; live: boolean }[] = []
    const deps = {
      makeContext: () => ctx as unknown as AudioContext,
      setTimer: (fn: () => void, ms: number) => {
        const t = { fn, ms, live: true }
        timers.push(t)
        return t
      },
      clearTimer: (t: unknown) => ((t as { live: boolean }).live = false),
    }
    return { ctx, timers, deps }
  }

  it('plays nothing while off', () => {
    const { ctx, deps } = fakeAudio()
    const s = createSounds(deps)
    s.on = false
    s.play('chime')
    expect(ctx.createOscillator).not.toHaveBeenCalled()
  })

  it('suspends the context 3.5 s after the last sound', () => {
    const { ctx, timers, deps } = fakeAudio()
    const s = createSounds(deps)
    s.play('chime')
    s.play('pop')
    expect(ctx.createOscillator).toHaveBeenCalledTimes(4)
    const live = timers.filter((t) => t.live)
    expect(live).toHaveLength(1)
    expect(live[0].ms).toBe(3500)
    live[0].fn()
    expect(ctx.suspend).toHaveBeenCalledTimes(1)
  })

  it('a context that cannot be made plays nothing and throws nothing', () => {
    const s = createSounds({
      makeContext: () => {
        throw new Error('no audio')
      },
      setTimer: () => 0,
      clearTimer: () => {},
    })
    expect(() => s.play('boot')).not.toThrow()
  })
})

describe('server files through the program', () => {
  const base = 'https://api.example.app/v2'
  it.each([
    ['mentovo:', `${base}/hands/hand_landmarker.task`, base, '/server/hands/hand_landmarker.task'],
    ['mentovo:', `${base}/models/index.json`, `${base}/`, '/server/models/index.json'],
    // Only the server's own files take that road; anything else stays as it was.
    ['mentovo:', 'https://other.example/x.glb', base, 'https://other.example/x.glb'],
    ['mentovo:', 'https://api.example.app/v2x/a.glb', base, 'https://api.example.app/v2x/a.glb'],
    ['mentovo:', 'data:model/gltf-binary;base64,AAAA', base, 'data:model/gltf-binary;base64,AAAA'],
    ['mentovo:', `${base}/a.glb`, '', `${base}/a.glb`],
    ['http:', `${base}/a.glb`, base, `${base}/a.glb`],
  ])('%s %s', (protocol, url, b, expected) => {
    expect(throughProgram(url, b, protocol)).toBe(expected)
  })
})
