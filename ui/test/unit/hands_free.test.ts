import { describe, expect, it, vi } from 'vitest'
import { HandsFreeListener, TICK_MS, type ListenerEnv, type ListenState } from '../../panel/lib/handsFree'
import { createHandsFree, type ListenerLike } from '../../panel/lib/handsFreePanel'
import { createPanelState } from '../../panel/lib/state'
import { strip_wake_phrase } from '../../panel/lib/wakePhrase'
import type { Clip } from '../../shared/voice/mic'

// A microphone whose loudness the test sets tick by tick, on a 40 ms clock.
function room(opts: { canListen?: () => boolean; canBarge?: () => boolean; onBarge?: () => void } = {}) {
  let time = 0
  let input = 0
  let tick: () => void = () => undefined
  const recorders: { state: string; stopped: boolean }[] = []
  const clips: Clip[] = []
  const states: ListenState[] = []
  const barges: number[] = []
  const env: ListenerEnv = {
    getUserMedia: async () => ({ getTracks: () => [{ stop: () => undefined }] }) as unknown as MediaStream,
    makeAudioContext: () =>
      ({
        createAnalyser: () => ({ fftSize: 0, getFloatTimeDomainData: (a: Float32Array) => a.fill(input) }),
        createMediaStreamSource: () => ({ connect: () => undefined }),
        close: () => Promise.resolve(),
      }) as unknown as AudioContext,
    isTypeSupported: () => false,
    makeRecorder: () => {
      const listeners: (() => void)[] = []
      const rec = {
        state: 'inactive',
        stopped: false,
        mimeType: 'audio/mp4; codecs=mp4a',
        ondataavailable: null as null | ((e: { data: Blob }) => void),
        start: () => {
          rec.state = 'recording'
        },
        stop: () => {
          rec.state = 'inactive'
          rec.stopped = true
          rec.ondataavailable?.({ data: new Blob(['abc']) })
          listeners.forEach((l) => l())
        },
        addEventListener: (_: string, l: () => void) => listeners.push(l),
      }
      recorders.push(rec)
      return rec as unknown as MediaRecorder
    },
    now: () => time,
    every: (_ms, cb) => {
      tick = cb
      return () => (tick = () => undefined)
    },
  }
  const listener = new HandsFreeListener(
    {
      onClip: (c) => clips.push(c),
      onState: (s) => states.push(s),
      canListen: opts.canListen,
      canBarge: opts.canBarge,
      onBarge: () => {
        barges.push(time)
        opts.onBarge?.()
      },
    },
    env,
  )
  // Plays levels, one per tick.
  const play = (levels: number[]) => {
    for (const l of levels) {
      input = l
      time += TICK_MS
      tick()
    }
  }
  const repeat = (level: number, seconds: number) => Array<number>(Math.round((seconds * 1000) / TICK_MS)).fill(level)
  const settle = () => new Promise((r) => setTimeout(r, 0))
  return { listener, play, repeat, clips, states, barges, recorders, settle }
}

describe('voice activity', () => {
  it.each<[string, (r: ReturnType<typeof room>) => number[], number | null]>([
    ['a sentence then quiet', (r) => [...r.repeat(0.005, 1), ...r.repeat(0.2, 2), ...r.repeat(0.005, 1)], 2],
    ['a cough under half a second', (r) => [...r.repeat(0.005, 1), ...r.repeat(0.2, 0.3), ...r.repeat(0.005, 1)], null],
    // Short pauses inside a sentence do not end the clip.
    [
      'a sentence with a 0.5 s pause',
      (r) => [...r.repeat(0.2, 1), ...r.repeat(0.005, 0.5), ...r.repeat(0.2, 1), ...r.repeat(0.005, 1)],
      2.5,
    ],
    ['two loud ticks only', (r) => [0.2, 0.2, ...r.repeat(0.005, 1)], null],
  ])('%s', async (_name, levels, seconds) => {
    const r = room()
    await r.listener.start()
    r.play(levels(r))
    await r.settle()
    if (seconds === null) {
      expect(r.clips).toEqual([])
    } else {
      expect(r.clips).toHaveLength(1)
      expect(r.clips[0].mime).toBe('audio/mp4')
      expect(r.clips[0].audio).toBe('YWJj')
      expect(r.clips[0].seconds).toBeCloseTo(seconds, 0)
    }
    expect(r.listener.state).toBe('idle')
  })

  it('a clip ends by itself after 20 s of talking', async () => {
    const r = room()
    await r.listener.start()
    r.play(r.repeat(0.2, 21))
    await r.settle()
    expect(r.clips).toHaveLength(1)
    expect(r.clips[0].seconds).toBeGreaterThan(19)
    expect(r.clips[0].seconds).toBeLessThan(20.5)
  })

  it('steady room noise raises the floor instead of starting clips', async () => {
    const r = room()
    await r.listener.start()
    r.play(r.repeat(0.015, 10))
    expect(r.listener.floor).toBeGreaterThan(0.014)
    // 0.04 was loud for a quiet room; over this floor (threshold 0.048) it is not.
    r.play(r.repeat(0.04, 2))
    expect(r.recorders).toHaveLength(0)
  })

  it('while it may not listen a clip is dropped and the state is paused', async () => {
    let may = true
    const r = room({ canListen: () => may })
    await r.listener.start()
    r.play(r.repeat(0.2, 1))
    expect(r.listener.state).toBe('hearing')
    may = false
    r.play([0.2])
    await r.settle()
    expect(r.listener.state).toBe('paused')
    expect(r.clips).toEqual([])
    may = true
    r.play([0.005])
    expect(r.listener.state).toBe('idle')
  })

  it.each<[string, number[], boolean]>([
    // The first 600 ms learn the echo; the assistant's own voice at that level never barges in.
    ['its own voice heard back', [...Array(15).fill(0.1), ...Array(40).fill(0.1)], false],
    ['a loud voice for 8 ticks after the learning', [...Array(15).fill(0.1), ...Array(8).fill(0.5)], true],
    [
      'loud ticks taken back by quiet ones',
      [...Array(15).fill(0.1), ...[0.5, 0.5, 0.5, 0.5, 0.1, 0.1, 0.1, 0.5, 0.5, 0.5, 0.5, 0.5]],
      false,
    ],
    ['a net 8 loud ticks', [...Array(15).fill(0.1), ...[0.5, 0.5, 0.5, 0.5, 0.1, 0.5, 0.5, 0.5, 0.5, 0.5]], true],
    ['loud talk during the learning only', [...Array(14).fill(0.5), ...Array(10).fill(0.3)], false],
  ])('while the assistant speaks, %s: barge-in %s', async (_name, levels, barged) => {
    let speaking = true
    const r = room({ canListen: () => !speaking, canBarge: () => speaking, onBarge: () => (speaking = false) })
    await r.listener.start()
    r.play(levels)
    expect(r.barges.length > 0).toBe(barged)
    // After a barge-in the clip starts at once: the user is already talking.
    expect(r.listener.state).toBe(barged ? 'hearing' : 'paused')
  })
})

describe('the wake phrase said in a follow-up', () => {
  it.each<[string, boolean, string]>([
    ['Hey QEV, what is this?', true, 'what is this?'],
    ['  okay mentovo... open mail', true, 'open mail'],
    ['hi mento vo: next', true, 'next'],
    ['Mentova - stop', true, 'stop'],
    ['oi q.e.v. why', true, 'why'],
    ['hey kev, and then?', true, 'and then?'],
    ['hey qev', true, ''],
    // "kev" alone is somebody's name; a name inside a word is no wake phrase.
    ['Kev said so', false, 'Kev said so'],
    ['qevlar is strong', false, 'qevlar is strong'],
    ['and hey qev what', false, 'and hey qev what'],
  ])('%j', (text, woke, rest) => {
    expect(strip_wake_phrase(text)).toEqual({ woke, rest })
  })
})

describe('the panel hearing clips', () => {
  function panel(reply: unknown, cfg: Record<string, unknown> = {}) {
    let time = 100_000
    const state = createPanelState()
    state.cfg = { handsFree: true, ...cfg }
    const sent: string[] = []
    const said: string[] = []
    const invoked: Record<string, unknown>[] = []
    const speech = { speaking: false, interrupt: vi.fn(() => null as unknown), say: (t: string) => said.push(t) }
    const listener: ListenerLike & { started: number; stopped: number } = {
      on: false,
      state: 'off',
      level: 0,
      started: 0,
      stopped: 0,
      start: async () => {
        listener.started += 1
        ;(listener as { on: boolean }).on = true
      },
      stop: () => {
        listener.stopped += 1
        ;(listener as { on: boolean }).on = false
      },
    }
    const errors: string[] = []
    const stopAnswer = vi.fn()
    const prefs: Record<string, unknown>[] = []
    const hf = createHandsFree({
      state,
      speech,
      othersSpeaking: () => false,
      makeListener: () => listener,
      invoke: async (_n, args) => {
        invoked.push(args)
        if (reply instanceof Error) throw reply
        return reply
      },
      sendQuestion: async (t) => void sent.push(t),
      stopAnswer,
      setPrefs: async (p) => void prefs.push(p),
      error: (t) => errors.push(t),
      now: () => time,
    })
    const clip = { audio: 'YWJj', mime: 'audio/mp4', seconds: 1.2 }
    return { hf, stopAnswer, state, sent, said, invoked, clip, speech, listener, errors, prefs, pass: (ms: number) => (time += ms) }
  }

  it.each<[string, unknown, Record<string, unknown>, boolean, string[], string[]]>([
    ['a wake phrase and a question', { woke: true, text: 'what time is it' }, {}, true, ['what time is it'], []],
    ['the wake phrase alone', { woke: true, text: '' }, {}, true, [], ['Yes?']],
    ['no wake phrase', { woke: false, text: 'the TV talking' }, {}, true, [], []],
    ['a reply without woke', { text: 'the TV talking' }, {}, true, [], []],
    ['a reply that is not an object', null, {}, true, [], []],
    ['a failed call', new Error('offline'), {}, true, [], []],
    // With the wake word off every utterance is a question; a spoken name is cut off.
    ['the wake word off', { text: 'Hey QEV, open mail' }, { wakeWord: false }, false, ['open mail'], []],
  ])('%s', async (_name, reply, cfg, wake, sent, said) => {
    const p = panel(reply, cfg)
    await p.hf.onClip(p.clip)
    expect(p.invoked).toEqual([{ ...p.clip, wake }])
    expect(p.sent).toEqual(sent)
    expect(p.said).toEqual(said)
  })

  it('after "Yes?", after an answer and after a barge-in no wake phrase is needed for a while', async () => {
    const p = panel({ woke: true, text: '' })
    await p.hf.onClip(p.clip)
    p.pass(7_000)
    await p.hf.onClip(p.clip)
    expect(p.invoked.map((a) => a.wake)).toEqual([true, false])
    p.pass(9_000)
    await p.hf.onClip(p.clip)
    expect(p.invoked.at(-1)?.wake).toBe(true)

    p.hf.grace()
    p.pass(7_900)
    await p.hf.onClip(p.clip)
    expect(p.invoked.at(-1)?.wake).toBe(false)

    p.pass(10_000)
    p.hf.onBarge()
    p.pass(9_000)
    await p.hf.onClip(p.clip)
    expect(p.invoked.at(-1)?.wake).toBe(false)
  })

  it('a barge-in during an answer stops it as the Stop button does', () => {
    const p = panel({})
    p.state.busy = true
    p.speech.interrupt.mockReturnValue({ said: 'a', unsaid: 'b' })
    p.hf.onBarge()
    expect(p.stopAnswer).toHaveBeenCalledTimes(1)
    p.state.busy = false
    p.hf.onBarge()
    expect(p.stopAnswer).toHaveBeenCalledTimes(1)
  })

  it.each<[string, Partial<ReturnType<typeof createPanelState>>, boolean]>([
    ['idle', {}, true],
    ['a question in flight', { busy: true }, false],
    ['the agent running', { agentRunning: true }, false],
    ['the lesson open', { view: 'lesson' }, false],
  ])('listens when %s: %s', (_name, patch, listens) => {
    const p = panel({})
    Object.assign(p.state, patch)
    expect(p.hf.canListen()).toBe(listens)
  })

  it('follows the switch, and a refused microphone turns it off with a note', async () => {
    const p = panel({})
    await p.hf.follow()
    expect(p.listener.started).toBe(1)
    expect(p.state.handsFree.on).toBe(true)
    p.state.cfg.handsFree = false
    await p.hf.follow()
    expect(p.listener.stopped).toBe(1)
    expect(p.state.handsFree.on).toBe(false)

    p.listener.start = () => Promise.reject(new Error('NotAllowedError'))
    p.state.cfg.handsFree = true
    await p.hf.follow()
    expect(p.state.handsFree.on).toBe(false)
    expect(p.prefs).toEqual([{ handsFree: false }])
    expect(p.errors).toHaveLength(1)
  })
})
