// The page's voice: answers are cut into sentences, each fetched in a server
// voice (`speak_natural`) at once and played in order; when a server voice
// fails, the browser's own voice speaks for five minutes. What was said and
// cut off is kept so that the next question can tell the model.
import { invokeCommand } from '../bridge/bridge'
import { MouthAnalyser } from './mouth'
import { readKey } from '../bridge/storage'

const CUT_WINDOW_MS = 120_000
const NATURAL_OFF_MS = 300_000
const SAID_KEPT = 6
const CUT_CHARS = 600
const BROWSER_SAID_CHARS = 300

export const RATE_KEY = 'qev.voiceRate'
export const SERVER_PREFIX = 'karv:'
export const DEFAULT_SERVER_VOICE = 'Thalia'

export const SERVER_VOICES: { name: string; description: string }[] = [
  { name: 'Thalia', description: 'Bright · female' },
  { name: 'Helena', description: 'Warm · female' },
  { name: 'Andromeda', description: 'Smooth · female' },
  { name: 'Luna', description: 'Friendly · female' },
  { name: 'Apollo', description: 'Confident · male' },
  { name: 'Arcas', description: 'Natural · male' },
  { name: 'Orion', description: 'Calm · male' },
  { name: 'Zeus', description: 'Deep · male' },
]

const PREFERRED_BROWSER_NAMES = [
  'Ava',
  'Andrew',
  'Emma',
  'Brian',
  'Jenny',
  'Aria',
  'Guy',
  'Michelle',
  'Christopher',
  'Eric',
  'Roger',
  'Steffan',
  'Libby',
  'Sonia',
  'Ryan',
  'Natasha',
  'William',
]

// One of the well-known neural voices, "Natural" somewhere after its name.
const LIKED_NAME = new RegExp(`(${PREFERRED_BROWSER_NAMES.join('|')}).*Natural`)

const CUT_OPEN = '[You were speaking and the user interrupted you. You had just said: '
const CUT_CLOSE =
  ". Reply to what the user says now FIRST, naturally, as in a real conversation (don't repeat what you already said). " +
  'Only if it still matters after that, finish your earlier point in a sentence or two; if they changed the subject, drop it.]'

export function clean(text: string): string {
  return text
    .replace(/^[ \t]*(?:[-•]|\d{1,2}[.)])[ \t]+/gm, '')
    .replace(/["“”*#`_~]/g, '')
    .replace(/https?:\/\/\S+/g, 'the link')
    .replace(/\s+/g, ' ')
    .trim()
}

// Sentences ending in . ! or ?; a closing run without one is kept as the last
// sentence rather than left unsaid.
export function splitSentences(text: string): string[] {
  const runs = (text.match(/[^.!?]+(?:[.!?]+|$)\s*/g) ?? []).map((r) => r.trim()).filter((r) => r.length > 1)
  return runs.length ? runs : [text]
}

// Complete sentences of a streamed text: each must be followed by white
// space (the end of the text may still grow) and be longer than 2 characters.
export function takeSentences(buffer: string): { sentences: string[]; rest: string } {
  const sentences: string[] = []
  const re = /[.!?]+(?=\s)/g
  let from = 0
  let m: RegExpExecArray | null
  while ((m = re.exec(buffer))) {
    const end = m.index + m[0].length
    const piece = buffer.slice(from, end).trim()
    if (piece.length > 2) {
      sentences.push(piece)
      from = end
    }
  }
  return { sentences, rest: buffer.slice(from) }
}

export function readRate(stored: string | null): number {
  const n = stored === null || stored.trim() === '' ? NaN : Number(stored)
  return Number.isFinite(n) && n >= 0.75 && n <= 1.5 ? n : 1
}

export const isNatural = (v: { name: string }) => /natural/i.test(v.name)

export function englishVoices(voices: readonly SpeechSynthesisVoice[]): SpeechSynthesisVoice[] {
  const english = voices.filter((v) => /^en[-_]/i.test(v.lang))
  return [...english.filter(isNatural), ...english.filter((v) => !isNatural(v))]
}

export function pickBrowserVoice(voices: readonly SpeechSynthesisVoice[], name: string): SpeechSynthesisVoice | null {
  const exact = voices.find((v) => v.name === name)
  if (exact) return exact
  const english = englishVoices(voices)
  const liked = voices.find((v) => /^en[-_]US$/i.test(v.lang) && LIKED_NAME.test(v.name))
  return liked ?? voices.find(isNatural) ?? english[0] ?? null
}

// What the engine needs from the page; tests hand in their own.
export interface AudioLike {
  playbackRate: number
  preservesPitch?: boolean
  onplay: (() => void) | null
  onended: (() => void) | null
  onerror: (() => void) | null
  play(): Promise<void>
  pause(): void
}

export interface SpeechEnv {
  now(): number
  speakNatural(text: string, voice: string): Promise<string>
  makeAudio(src: string): AudioLike
  synth(): SpeechSynthesis | null
  makeUtterance(text: string): SpeechSynthesisUtterance
  rate(): number
}

export function pageSpeechEnv(now: () => number = () => Date.now()): SpeechEnv {
  return {
    now,
    speakNatural: (text, voice) => invokeCommand<string>('speak_natural', { text, voice }).then((v) => String(v ?? '')),
    makeAudio: (src) => new Audio(src) as unknown as AudioLike,
    synth: () => (typeof speechSynthesis !== 'undefined' ? speechSynthesis : null),
    makeUtterance: (text) => new SpeechSynthesisUtterance(text),
    rate: () => readRate(readKey(RATE_KEY)),
  }
}

interface Item {
  s: string
  p: Promise<string | null>
  gen: number
  who: string | null
  audio: AudioLike | null
}

export interface Cut {
  said: string
  unsaid: string
  at: number
}

export interface SayOptions {
  interrupt?: boolean
  voice?: string
  who?: string | null
}

export class SpeechEngine {
  on = true
  pref = ''
  buf = ''
  q: Item[] = []
  playing: Item | null = null
  naturalOffUntil = 0
  gen = 0
  said: string[] = []
  lastCut: Cut | null = null
  busy = false
  who: string | null = null
  yieldToOthers = false
  othersSpeaking: () => boolean = () => false
  onstart: (() => void) | null = null
  onend: (() => void) | null = null
  onbusy: ((busy: boolean) => void) | null = null
  // Told whenever something is given to say, so a reader of the mouth can
  // rest while the page is silent.
  onsay: (() => void) | null = null
  readonly mouth: MouthAnalyser
  // Browser utterances of this generation not yet ended.
  private browserLeft = 0

  constructor(
    private env: SpeechEnv = pageSpeechEnv(),
    mouth?: MouthAnalyser,
  ) {
    this.mouth = mouth ?? new MouthAnalyser(() => this.playing !== null)
  }

  get rate(): number {
    return this.env.rate()
  }

  get speaking(): boolean {
    const s = this.env.synth()
    return this.playing !== null || this.q.length > 0 || this.browserLeft > 0 || !!s?.speaking || !!s?.pending
  }

  natural(): boolean {
    return (this.pref === '' || this.pref.startsWith(SERVER_PREFIX)) && this.env.now() > this.naturalOffUntil
  }

  clean(text: string): string {
    return clean(text)
  }

  say(text: string, opts: SayOptions = {}): void {
    const said = clean(text)
    if (!this.on || !said) return
    if (opts.interrupt) this.stop()
    if (this.yieldToOthers && this.othersSpeaking()) return
    this.setBusy(true)
    this.onsay?.()
    const who = opts.who ?? null
    if (!this.natural()) {
      this.who = who
      this.browserSay(said)
      return
    }
    const voice = opts.voice || (this.pref.startsWith(SERVER_PREFIX) ? this.pref.slice(SERVER_PREFIX.length) : '') || DEFAULT_SERVER_VOICE
    for (const s of splitSentences(said)) {
      const p = this.env.speakNatural(s, voice).then(
        (url) => url || null,
        () => null,
      )
      this.q.push({ s, p, gen: this.gen, who, audio: null })
    }
    void this.pump()
  }

  feed(delta: string): void {
    this.buf += delta
    const { sentences, rest } = takeSentences(this.buf)
    this.buf = rest.replace(/^\s+/, '')
    for (const s of sentences) this.say(s)
  }

  flush(): void {
    const rest = this.buf
    this.buf = ''
    if (rest.trim()) this.say(rest)
  }

  interrupt(): Cut | null {
    if (!this.speaking) {
      this.stop()
      return null
    }
    const unsaid = [this.playing?.s ?? '', ...this.q.map((i) => i.s), this.buf].join(' ').trim()
    this.lastCut = {
      said: this.said.slice(-3).join(' ').slice(-CUT_CHARS),
      unsaid: unsaid.slice(0, CUT_CHARS),
      at: this.env.now(),
    }
    this.stop()
    return this.lastCut
  }

  takeCut(): string {
    const c = this.lastCut
    this.lastCut = null
    if (!c || this.env.now() - c.at > CUT_WINDOW_MS || (!c.said && !c.unsaid)) return ''
    return `${CUT_OPEN}"${c.said}". Not said yet: "${c.unsaid}"${CUT_CLOSE}\n\n`
  }

  stop(): void {
    this.buf = ''
    this.gen += 1
    this.q = []
    this.said = []
    this.playing?.audio?.pause()
    this.playing = null
    this.who = null
    this.browserLeft = 0
    try {
      this.env.synth()?.cancel()
    } catch {
      // Nothing more can be silenced.
    }
    this.setBusy(false)
  }

  private setBusy(busy: boolean): void {
    if (this.busy === busy) return
    this.busy = busy
    this.onbusy?.(busy)
  }

  private remember(s: string): void {
    this.said.push(s)
    if (this.said.length > SAID_KEPT) this.said.splice(0, this.said.length - SAID_KEPT)
  }

  private browserBusy(): boolean {
    return this.browserLeft > 0 || !!this.env.synth()?.pending
  }

  private idleIfDone(): void {
    if (this.playing === null && this.q.length === 0 && !this.browserBusy()) {
      this.setBusy(false)
      this.who = null
    }
  }

  private async pump(): Promise<void> {
    if (this.playing) return
    const item = this.q.shift()
    if (!item) {
      this.idleIfDone()
      return
    }
    this.playing = item
    this.who = item.who
    const url = await item.p
    if (this.playing !== item) return
    if (item.gen !== this.gen) {
      this.playing = null
      void this.pump()
      return
    }
    if (url === null) {
      this.naturalOffUntil = this.env.now() + NATURAL_OFF_MS
      const rest = [item, ...this.q.filter((i) => i.gen === this.gen)].map((i) => i.s).join(' ')
      this.q = []
      this.playing = null
      this.browserSay(rest)
      return
    }
    this.play(item, url.startsWith('data:') ? url : `data:audio/wav;base64,${url}`)
  }

  private play(item: Item, src: string): void {
    const audio = this.env.makeAudio(src)
    item.audio = audio
    this.remember(item.s)
    audio.playbackRate = this.rate
    audio.preservesPitch = true
    this.mouth.attach(audio)
    const finish = () => {
      if (this.playing !== item) return
      this.playing = null
      if (this.q.length === 0) this.onend?.()
      void this.pump()
    }
    audio.onplay = () => this.onstart?.()
    audio.onended = finish
    audio.onerror = finish
    audio.play().catch(finish)
  }

  private browserSay(text: string): void {
    const s = this.env.synth()
    let u: SpeechSynthesisUtterance
    try {
      if (!s) throw new Error('no speech synthesis')
      u = this.env.makeUtterance(text)
      const voice = pickBrowserVoice(s.getVoices(), this.pref)
      if (voice) u.voice = voice
    } catch {
      // A page without browser speech stays silent.
      this.idleIfDone()
      return
    }
    this.remember(text.slice(0, BROWSER_SAID_CHARS))
    u.rate = 1.06 * this.rate
    u.pitch = 1.02
    u.onboundary = () => this.mouth.pulse()
    const gen = this.gen
    let open = true
    const done = () => {
      if (!open || gen !== this.gen) return
      open = false
      this.browserLeft -= 1
      if (this.browserBusy()) return
      this.onend?.()
      this.idleIfDone()
    }
    u.onend = done
    u.onerror = done
    this.browserLeft += 1
    try {
      s!.speak(u)
    } catch {
      done()
    }
  }
}

// What a caller that only speaks and stops needs of the engine.
export type SpeechVoice = Pick<SpeechEngine, 'on' | 'pref' | 'speaking' | 'say' | 'feed' | 'flush' | 'stop' | 'interrupt' | 'takeCut'>

export function createSpeech(now: () => number = () => Date.now()): SpeechEngine {
  return new SpeechEngine(pageSpeechEnv(now))
}

let shared: SpeechEngine | null = null

// The page's one voice: whatever on the page speaks (answers, narrated
// scenes, lesson cards) goes through it, so one stop silences the page.
export function pageSpeech(): SpeechEngine {
  shared ??= createSpeech()
  return shared
}
