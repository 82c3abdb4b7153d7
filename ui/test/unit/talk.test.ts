import { describe, expect, it } from 'vitest'
import { MicRecorder, type Clip, type MicEnv } from '../../shared/voice/mic'
import { MIC_ERROR, NOT_CAUGHT, barScale, createTalk, typedNote, type TalkDeps } from '../../panel/lib/talk'
import { createPanelState } from '../../panel/lib/state'

// ---- a browser recorder that tests drive ----

class FakeRecorder extends EventTarget {
  state: 'inactive' | 'recording' = 'inactive'
  mimeType: string
  ondataavailable: ((e: { data: Blob }) => void) | null = null
  timeslice = 0
  constructor(
    public options: MediaRecorderOptions | undefined,
    private reported: string,
    private silentStop = false,
  ) {
    super()
    // Like WebKitGTK: the type is known only once data flows.
    this.mimeType = options?.mimeType ?? ''
  }
  start(timeslice: number): void {
    this.state = 'recording'
    this.timeslice = timeslice
  }
  give(bytes: number[]): void {
    this.mimeType = this.reported
    this.ondataavailable?.({ data: new Blob([new Uint8Array(bytes)], { type: this.reported }) })
  }
  stop(): void {
    this.state = 'inactive'
    if (!this.silentStop) queueMicrotask(() => this.dispatchEvent(new Event('stop')))
  }
}

function fakeEnv(opts: { supported?: string[]; reported?: string; refuse?: boolean; silentStop?: boolean } = {}) {
  const log = {
    opened: 0,
    constraints: [] as MediaStreamConstraints[],
    recorders: [] as FakeRecorder[],
    stoppedTracks: 0,
    timers: [] as Array<() => void>,
  }
  let now = 1000
  const env: MicEnv = {
    getUserMedia: async (c) => {
      log.opened += 1
      log.constraints.push(c)
      if (opts.refuse) throw new Error('NotAllowedError')
      return { getTracks: () => [{ stop: () => (log.stoppedTracks += 1) }] } as unknown as MediaStream
    },
    isTypeSupported: (t) => (opts.supported ?? []).includes(t),
    makeRecorder: (_s, o) => {
      const r = new FakeRecorder(o, opts.reported ?? 'audio/webm;codecs=opus', opts.silentStop)
      log.recorders.push(r)
      return r as unknown as MediaRecorder
    },
    makeAudioContext: () => {
      throw new Error('no audio context here')
    },
    now: () => now,
    frame: () => undefined,
    after: (_ms, cb) => void log.timers.push(cb),
  }
  return { env, log, advance: (ms: number) => (now += ms) }
}

describe('MicRecorder', () => {
  it('records one clip in the type the recorder really used', async () => {
    const { env, log, advance } = fakeEnv({ reported: 'audio/mp4; codecs=mp4a' })
    const mic = new MicRecorder(env)
    await Promise.all([mic.start(), mic.start()])
    await mic.start()
    expect(log.opened).toBe(1)
    expect(log.constraints[0]).toEqual({ audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true } })
    const rec = log.recorders[0]
    expect(rec.options).toBeUndefined()
    expect(rec.timeslice).toBe(200)
    rec.give([1, 2, 3])
    rec.give([])
    rec.give([4])
    advance(1250)
    const clip = (await mic.stop()) as Clip
    expect(clip).toEqual({ audio: btoa('\x01\x02\x03\x04'), mime: 'audio/mp4', seconds: 1.25 })
    expect(log.stoppedTracks).toBe(1)
    expect(mic.rec).toBeNull()
    expect(await mic.stop()).toBeNull()
  })

  it('asks for Opus in WebM at 32 kbit/s where the recorder has it', async () => {
    const { env, log } = fakeEnv({ supported: ['audio/webm'] })
    await new MicRecorder(env).start()
    expect(log.recorders[0].options).toEqual({ mimeType: 'audio/webm', audioBitsPerSecond: 32000 })
  })

  it('gives nothing for a short press, an empty recording or no start', async () => {
    const cases: Array<{ name: string; ms: number; data: boolean }> = [
      { name: '0.3 s', ms: 300, data: true },
      { name: 'nothing captured', ms: 2000, data: false },
    ]
    for (const c of cases) {
      const { env, log, advance } = fakeEnv()
      const mic = new MicRecorder(env)
      expect(await mic.stop(), 'stop without start').toBeNull()
      await mic.start()
      if (c.data) log.recorders[0].give([9])
      advance(c.ms)
      expect(await mic.stop(), c.name).toBeNull()
      expect(log.stoppedTracks, c.name).toBe(1)
    }
  })

  it('gives up on a recorder that never reports its stop and keeps what it captured', async () => {
    const { env, log, advance } = fakeEnv({ silentStop: true, reported: 'audio/ogg;codecs=opus' })
    const mic = new MicRecorder(env)
    await mic.start()
    log.recorders[0].give([7, 7])
    advance(800)
    const stopping = mic.stop()
    expect(log.timers).toHaveLength(1)
    log.timers[0]()
    expect(await stopping).toEqual({ audio: btoa('\x07\x07'), mime: 'audio/ogg', seconds: 0.8 })
  })

  it('throws when the microphone is refused and records nothing', async () => {
    const { env } = fakeEnv({ refuse: true })
    const mic = new MicRecorder(env)
    await expect(mic.start()).rejects.toThrow()
    expect(mic.rec).toBeNull()
  })
})

// ---- the talk flow ----

const CLIP: Clip = { audio: 'AAAA', mime: 'audio/mp4', seconds: 1.5 }

function deferred<T>() {
  let resolve!: (v: T) => void
  let reject!: (e: unknown) => void
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)))
  return { promise, resolve, reject }
}

function setup(replies: Record<string, () => Promise<unknown>> = {}) {
  const state = createPanelState()
  const calls: Array<[string, Record<string, unknown> | undefined]> = []
  const notes: string[] = []
  const errors: string[] = []
  const asked: string[] = []
  let stops = 0
  let opening: ReturnType<typeof deferred<void>> | null = null
  const recorder = {
    level: 0.5,
    recording: false,
    clip: CLIP as Clip | null,
    refuse: false,
    holdOpen: false,
    start: async () => {
      if (recorder.refuse) throw new Error('NotAllowedError')
      if (recorder.holdOpen) {
        opening = deferred<void>()
        await opening.promise
      }
      recorder.recording = true
    },
    stop: async () => {
      const was = recorder.recording
      recorder.recording = false
      return was ? recorder.clip : null
    },
  }
  const speech = { speaking: false, cut: null as unknown, interrupt: () => speech.cut }
  const deps: TalkDeps = {
    state,
    recorder,
    speech,
    invoke: (name, args) => {
      calls.push([name, args])
      return replies[name]?.() ?? Promise.resolve(null)
    },
    stopAnswer: () => {
      stops += 1
      state.busy = false
    },
    sendQuestion: async (t) => void asked.push(t),
    note: (t) => void notes.push(t),
    error: (t) => void errors.push(t),
    frame: () => undefined,
  }
  const talk = createTalk(deps)
  const sent = (name: string) => calls.filter((c) => c[0] === name).map((c) => c[1])
  return { state, talk, recorder, speech, notes, errors, asked, sent, stops: () => stops, open: () => opening?.resolve() }
}

const flush = () => new Promise((r) => setTimeout(r, 0))

describe('talk flow', () => {
  it('a held key asks what was heard; an empty transcript asks nothing', async () => {
    const heard = ['  what time is it ', '   ']
    for (const text of heard) {
      const t = setup({ transcribe: async () => text })
      t.talk.handleEvent({ type: 'ptt', down: true })
      await flush()
      expect(t.state.voice).toMatchObject({ on: true, kind: 'ask', level: 0.5 })
      expect(t.sent('warm_up')).toHaveLength(1)
      t.talk.handleEvent({ type: 'ptt', down: false })
      await flush()
      expect(t.sent('transcribe')).toEqual([{ ...CLIP }])
      expect(t.state.voice).toMatchObject({ on: false, busy: false })
      expect(t.state.status).toBe('')
      if (text.trim()) {
        expect(t.asked).toEqual([text])
        expect(t.notes).toEqual([])
      } else {
        expect(t.asked).toEqual([])
        expect(t.notes).toEqual([NOT_CAUGHT])
      }
    }
  })

  it('ignores a release without a press and a hand release of a keyboard recording', async () => {
    const t = setup({ transcribe: async () => 'hi' })
    t.talk.handleEvent({ type: 'ptt', down: false })
    t.talk.handleEvent({ type: 'dictate', down: false })
    await flush()
    expect(t.sent('transcribe')).toEqual([])
    t.talk.handleEvent({ type: 'ptt', down: true })
    await flush()
    t.talk.handleEvent({ type: 'ptt', down: false, source: 'hand' })
    await flush()
    expect(t.state.voice.on).toBe(true)
    t.talk.handleEvent({ type: 'ptt', down: false, source: 'hand' })
    t.talk.handleEvent({ type: 'ptt', down: false })
    await flush()
    expect(t.sent('transcribe')).toHaveLength(1)

    // The hand's own recording ends with the hand's release.
    t.talk.handleEvent({ type: 'ptt', down: true, source: 'hand' })
    await flush()
    t.talk.handleEvent({ type: 'ptt', down: false, source: 'hand' })
    await flush()
    expect(t.sent('transcribe')).toHaveLength(2)
  })

  it('a release before the microphone opens records and sends nothing', async () => {
    const t = setup()
    t.recorder.holdOpen = true
    t.talk.handleEvent({ type: 'ptt', down: true })
    await flush()
    t.talk.handleEvent({ type: 'ptt', down: false })
    await flush()
    t.open()
    await flush()
    expect(t.recorder.recording).toBe(false)
    expect(t.sent('transcribe')).toEqual([])
    expect(t.state.voice).toMatchObject({ on: false, busy: false })
  })

  it('a hand stop during "Listening…" drops the transcript', async () => {
    const reply = deferred<unknown>()
    const t = setup({ transcribe: () => reply.promise })
    t.talk.handleEvent({ type: 'ptt', down: true })
    await flush()
    t.talk.handleEvent({ type: 'ptt', down: false })
    await flush()
    expect(t.state.status).toBe('Listening…')
    t.talk.handleEvent({ type: 'handstop' })
    reply.resolve('delete everything')
    await flush()
    expect(t.asked).toEqual([])
    expect(t.state.status).toBe('')
  })

  it('a hand stop while recording drops the clip', async () => {
    const t = setup()
    t.talk.handleEvent({ type: 'dictate', down: true })
    await flush()
    t.talk.handleEvent({ type: 'handstop' })
    await flush()
    t.talk.handleEvent({ type: 'dictate', down: false })
    await flush()
    expect(t.sent('dictate')).toEqual([])
    expect(t.state.voice).toMatchObject({ on: false, busy: false })
  })

  it('a dictation notes what was typed, long texts cut at 140 characters', async () => {
    const long = 'é'.repeat(200)
    const t = setup({ dictate: async () => long })
    t.talk.handleEvent({ type: 'dictate', down: true })
    await flush()
    expect(t.state.voice.kind).toBe('dictate')
    t.talk.handleEvent({ type: 'dictate', down: false })
    await flush()
    expect(t.sent('dictate')).toEqual([{ ...CLIP }])
    expect(t.notes).toEqual([`Typed: “${'é'.repeat(140)}…”`])
    expect(typedNote('Hello')).toBe('Typed: “Hello”')
  })

  it('shows failures and a refused microphone', async () => {
    const t = setup({ dictate: () => Promise.reject("Can't reach Mentovo's server (timeout).") })
    t.talk.handleEvent({ type: 'dictate', down: true })
    await flush()
    t.talk.handleEvent({ type: 'dictate', down: false })
    await flush()
    expect(t.errors).toEqual(["Can't reach Mentovo's server (timeout)."])
    expect(t.state.status).toBe('')

    const refused = setup()
    refused.recorder.refuse = true
    refused.talk.toggle()
    await flush()
    expect(refused.errors).toEqual([MIC_ERROR])
    expect(refused.state.voice.on).toBe(false)
  })

  it('talking over an answer being spoken stops the question, unless the agent runs', async () => {
    for (const agent of [false, true]) {
      const t = setup()
      t.state.busy = true
      t.state.agentRunning = agent
      t.speech.cut = { said: 'a', unsaid: 'b' }
      t.talk.toggle()
      await flush()
      expect(t.stops()).toBe(agent ? 0 : 1)
      t.talk.toggle()
      await flush()
    }
  })

  it('scales the recording bars by level', () => {
    expect([0, 1, 2, 3, 4].map((i) => barScale(i, 0))).toEqual([0.25, 0.25, 0.25, 0.25, 0.25])
    expect([0, 1, 2, 3, 4].map((i) => +barScale(i, 1).toFixed(2))).toEqual([0.85, 1.15, 1.45, 0.85, 1.15])
  })
})
