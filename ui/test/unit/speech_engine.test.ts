import { describe, expect, it } from 'vitest'
import { MouthAnalyser, mouthOf } from '../../shared/voice/mouth'
import { SpeechEngine, clean, pickBrowserVoice, readRate, splitSentences, type AudioLike, type SpeechEnv } from '../../shared/voice/speech'

interface Deferred {
  text: string
  voice: string
  resolve: (v: string) => void
  reject: (e: Error) => void
}

// A page with a controllable server voice, audio player, browser voice and clock.
function page(opts: { rate?: number } = {}) {
  let time = 1_000_000
  const requests: Deferred[] = []
  const audios: (AudioLike & { src: string; end(): void; paused: boolean })[] = []
  const spoken: { text: string; rate: number; onend?: () => void }[] = []
  const synth = {
    speaking: false,
    pending: false,
    speak: (u: { text: string; rate: number; onend?: () => void }) => spoken.push(u),
    cancel: () => undefined,
    getVoices: () => [],
  }
  const env: SpeechEnv = {
    now: () => time,
    speakNatural: (text, voice) => new Promise((resolve, reject) => requests.push({ text, voice, resolve, reject })),
    makeAudio: (src) => {
      const a = {
        src,
        paused: false,
        playbackRate: 1,
        onplay: null as (() => void) | null,
        onended: null as (() => void) | null,
        onerror: null as (() => void) | null,
        play: () => Promise.resolve(),
        pause: () => void (a.paused = true),
        end: () => a.onended?.(),
      }
      audios.push(a)
      return a
    },
    synth: () => synth as unknown as SpeechSynthesis,
    makeUtterance: (text) => ({ text }) as unknown as SpeechSynthesisUtterance,
    rate: () => opts.rate ?? 1,
  }
  const engine = new SpeechEngine(
    env,
    new MouthAnalyser(() => false, { makeContext: () => null, now: () => time, after: () => () => undefined }),
  )
  const settle = () => new Promise((r) => setTimeout(r, 0))
  return { engine, requests, audios, spoken, pass: (ms: number) => (time += ms), settle }
}

describe('speech text', () => {
  it.each([
    ['1. Go to https://x.y now', 'Go to the link now'],
    ['He said "hi" “there” *bold* #tag `code` snake_case ~x', 'He said hi there bold tag code snakecase x'],
    ['- one\n• two\n12) three\n123. four', 'one two three 123. four'],
    ['  lots \n\n of   space ', 'lots of space'],
  ])('clean(%j)', (text, spoken) => {
    expect(clean(text)).toBe(spoken)
  })

  it.each<[string, string[]]>([
    ['Hi. How are you? Fine!', ['Hi.', 'How are you?', 'Fine!']],
    ['Wait... what?! Ok', ['Wait...', 'what?!', 'Ok']],
    ['No stop at all', ['No stop at all']],
    ['Well . . Done.', ['Well .', 'Done.']],
  ])('splitSentences(%j)', (text, sentences) => {
    expect(splitSentences(text)).toEqual(sentences)
  })

  it.each<[string | null, number]>([
    ['1.25', 1.25],
    ['0.75', 0.75],
    ['1.5', 1.5],
    ['1.55', 1],
    ['0.5', 1],
    ['fast', 1],
    ['', 1],
    [null, 1],
  ])('a stored rate of %j is %d', (stored, rate) => {
    expect(readRate(stored)).toBe(rate)
  })

  it('picks the named voice, then a liked natural US voice, then any natural, then the first English', () => {
    const v = (name: string, lang = 'en-US') => ({ name, lang }) as SpeechSynthesisVoice
    const all = [v('kal', 'en-GB'), v('Zira', 'fr-FR'), v('Some Natural', 'en-AU'), v('Microsoft Ava Online (Natural) - English', 'en-US')]
    expect(pickBrowserVoice(all, 'Zira')?.name).toBe('Zira')
    expect(pickBrowserVoice(all, '')?.name).toBe('Microsoft Ava Online (Natural) - English')
    expect(pickBrowserVoice(all.slice(0, 3), '')?.name).toBe('Some Natural')
    expect(pickBrowserVoice(all.slice(0, 2), '')?.name).toBe('kal')
    expect(pickBrowserVoice([v('Zira', 'fr-FR')], '')).toBeNull()
  })
})

describe('the speech engine', () => {
  it('asks for every sentence at once and plays them in order', async () => {
    const p = page({ rate: 1.25 })
    p.engine.pref = 'karv:Orion'
    p.engine.say('One is here. Two is here. Three is here.')
    expect(p.requests.map((r) => [r.text, r.voice])).toEqual([
      ['One is here.', 'Orion'],
      ['Two is here.', 'Orion'],
      ['Three is here.', 'Orion'],
    ])
    // The second arrives first; it waits for the first.
    p.requests[1].resolve('data:audio/mpeg;base64,AAA2')
    await p.settle()
    expect(p.audios).toHaveLength(0)
    p.requests[0].resolve('AAA1')
    await p.settle()
    expect(p.audios.map((a) => a.src)).toEqual(['data:audio/wav;base64,AAA1'])
    expect(p.audios[0].playbackRate).toBe(1.25)
    expect(p.audios[0].preservesPitch).toBe(true)
    p.audios[0].end()
    await p.settle()
    expect(p.audios.map((a) => a.src).at(-1)).toBe('data:audio/mpeg;base64,AAA2')
    expect(p.engine.speaking).toBe(true)
  })

  it.each([
    ['', 'Thalia'],
    ['karv:Zeus', 'Zeus'],
  ])('a voice preference of %j speaks in %s', (pref, voice) => {
    const p = page()
    p.engine.pref = pref
    p.engine.say('Hello there.')
    expect(p.requests.map((r) => r.voice)).toEqual([voice])
  })

  it('a browser voice preference never calls the server', () => {
    const p = page()
    p.engine.pref = 'Microsoft Ava'
    p.engine.say('Hello there. And more.')
    expect(p.requests).toEqual([])
    expect(p.spoken.map((u) => u.text)).toEqual(['Hello there. And more.'])
  })

  it('a failed sentence hands the rest to the browser voice for five minutes', async () => {
    const p = page()
    p.engine.say('First one. Second one. Third one.')
    p.requests[0].resolve('data:audio/mpeg;base64,AAA1')
    p.requests[1].reject(new Error('voice 503'))
    p.requests[2].resolve('data:audio/mpeg;base64,AAA3')
    await p.settle()
    p.audios[0].end()
    await p.settle()
    expect(p.spoken.map((u) => u.text)).toEqual(['Second one. Third one.'])
    expect(p.audios).toHaveLength(1)

    p.pass(299_000)
    p.engine.say('Later answer.')
    expect(p.requests).toHaveLength(3)
    expect(p.spoken.at(-1)?.text).toBe('Later answer.')
    p.pass(2_000)
    p.engine.say('Much later.')
    expect(p.requests.at(-1)?.text).toBe('Much later.')
  })

  it('a stopped answer never resumes when its audio arrives', async () => {
    const p = page()
    p.engine.say('Old one. Old two.')
    p.engine.stop()
    p.engine.say('New one.')
    p.requests[0].resolve('data:audio/mpeg;base64,OLD1')
    p.requests[1].resolve('data:audio/mpeg;base64,OLD2')
    p.requests[2].resolve('data:audio/mpeg;base64,NEW1')
    await p.settle()
    expect(p.audios.map((a) => a.src)).toEqual(['data:audio/mpeg;base64,NEW1'])
  })

  it('a streamed answer speaks whole sentences; the last one waits for flush', () => {
    const p = page()
    p.engine.pref = 'Browser voice'
    for (const piece of ['K', '. Hi', '. I am', ' here. Ok', '. The end.']) p.engine.feed(piece)
    expect(p.spoken.map((u) => u.text)).toEqual(['K. Hi.', 'I am here.', 'Ok.'])
    p.engine.flush()
    expect(p.spoken.map((u) => u.text).at(-1)).toBe('The end.')
    p.engine.flush()
    expect(p.spoken).toHaveLength(4)
  })

  it('an interruption tells the next question what was said and what not, for two minutes', async () => {
    const p = page()
    p.engine.say('Said first. Playing now. Still queued.')
    p.requests[0].resolve('data:audio/mpeg;base64,A')
    await p.settle()
    p.audios[0].end()
    p.requests[1].resolve('data:audio/mpeg;base64,B')
    await p.settle()
    p.engine.feed('Half a sent')
    const cut = p.engine.interrupt()
    expect(cut).toMatchObject({ said: 'Said first. Playing now.', unsaid: 'Playing now. Still queued. Half a sent' })
    expect(p.engine.takeCut()).toBe(
      '[You were speaking and the user interrupted you. You had just said: "Said first. Playing now.". Not said yet: ' +
        '"Playing now. Still queued. Half a sent". Reply to what the user says now FIRST, naturally, as in a real conversation ' +
        "(don't repeat what you already said). Only if it still matters after that, finish your earlier point in a sentence or two; " +
        'if they changed the subject, drop it.]\n\n',
    )
    expect(p.engine.takeCut()).toBe('')
    expect(p.engine.interrupt()).toBeNull()

    p.engine.say('Again here.')
    p.engine.interrupt()
    p.pass(120_001)
    expect(p.engine.takeCut()).toBe('')
  })

  it('busy follows the whole answer, not each sentence', async () => {
    const p = page()
    const seen: boolean[] = []
    p.engine.onbusy = (b) => seen.push(b)
    p.engine.say('One here. Two here.')
    p.requests.forEach((r) => r.resolve('data:audio/mpeg;base64,A'))
    await p.settle()
    p.audios[0].end()
    await p.settle()
    expect(seen).toEqual([true])
    p.audios[1].end()
    await p.settle()
    expect(seen).toEqual([true, false])
    expect(p.engine.speaking).toBe(false)
  })

  it('tells its reader of the mouth whenever it is given something to say', () => {
    const { engine } = page()
    let told = 0
    engine.onsay = () => (told += 1)
    engine.say('One.')
    engine.feed('Two. Thr')
    expect(told).toBe(2)
    engine.on = false
    engine.say('Three.')
    expect(told).toBe(2)
  })

  it('says nothing while off, and a refused play skips the sentence', async () => {
    const p = page()
    p.engine.on = false
    p.engine.say('Quiet please.')
    expect(p.requests).toHaveLength(0)
    p.engine.on = true
    p.engine.say('One here. Two here.')
    p.requests.forEach((r) => r.resolve('data:audio/mpeg;base64,A'))
    await p.settle()
    p.audios[0].play = () => Promise.reject(new Error('NotAllowedError'))
    await p.settle()
    expect(p.audios.length).toBeGreaterThanOrEqual(1)
  })
})

describe('the mouth', () => {
  const bins = (low: number, high: number) => {
    const b = new Uint8Array(256)
    for (let i = 2; i <= 23; i++) b[i] = low
    for (let i = 24; i <= 89; i++) b[i] = high
    return b
  }
  it.each<[string, number, Uint8Array, string]>([
    ['silence', 0, bins(0, 0), 'm'],
    ['a quiet hum', 0.01, bins(100, 0), 'm'],
    ['a bright sound', 0.05, bins(10, 20), 'e'],
    ['a loud dark sound', 0.08, bins(200, 10), 'a'],
    ['a middling dark sound', 0.04, bins(200, 10), 'o'],
  ])('%s is shape %s', (_name, amplitude, b, shape) => {
    expect(mouthOf(new Float32Array(512).fill(amplitude), b).shape).toBe(shape)
  })

  function analysed(state: 'running' | 'suspended') {
    let time = 0
    let playing = true
    const later: { at: number; cb: () => void }[] = []
    const calls: string[] = []
    const ctx = {
      state,
      destination: {},
      resume: () => (calls.push('resume'), Promise.resolve()),
      suspend: () => (calls.push('suspend'), Promise.resolve()),
      createAnalyser: () => ({
        fftSize: 0,
        connect: () => undefined,
        getFloatTimeDomainData: (a: Float32Array) => a.fill(playing ? 0.08 : 0),
        getByteFrequencyData: (b: Uint8Array) => b.fill(0),
      }),
      createMediaElementSource: () => ({ connect: () => calls.push('routed'), disconnect: () => calls.push('unrouted') }),
    }
    const m = new MouthAnalyser(() => playing, {
      makeContext: () => ctx as unknown as AudioContext,
      now: () => time,
      after: (ms, cb) => (later.push({ at: time + ms, cb }), () => undefined),
    })
    const handlers: Record<string, () => void> = {}
    const audio = { addEventListener: (name: string, h: () => void) => (handlers[name] = h) }
    const pass = (ms: number) => {
      time += ms
      const due = later.filter((l) => l.at <= time)
      later.splice(0, later.length, ...later.filter((l) => l.at > time))
      due.forEach((l) => l.cb())
    }
    return { m, audio, handlers, calls, pass, stop: () => (playing = false) }
  }

  it('follows the playing sentence and rests the audio after 1.5 s of quiet', () => {
    const a = analysed('running')
    a.m.attach(a.audio)
    expect(a.calls).toEqual(['routed'])
    a.pass(16)
    const first = a.m.tick()
    a.pass(16)
    expect(a.m.tick()).toBeGreaterThan(first)
    expect(a.m.shape).toBe('a')
    a.stop()
    a.handlers.ended()
    a.pass(1500)
    expect(a.calls).toEqual(['routed', 'unrouted', 'suspend'])
    for (let i = 0; i < 20; i++) {
      a.pass(16)
      a.m.tick()
    }
    expect(a.m.mouth).toBeLessThan(0.01)
  })

  it('a sleeping audio context is woken and the sentence plays unrouted, pulsing the mouth', () => {
    const a = analysed('suspended')
    a.m.attach(a.audio)
    expect(a.calls).toEqual(['resume'])
    a.handlers.timeupdate()
    a.pass(110)
    a.m.tick()
    expect(a.m.shape).toBe('a')
    a.pass(200)
    a.m.tick()
    expect(a.m.shape).toBe('m')
  })
})
