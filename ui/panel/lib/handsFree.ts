// Hands-free listening: a voice-activity detector on the microphone cuts each
// utterance into a clip for `listen_clip`. It pauses while the panel may not
// listen, learns the assistant's own voice in the microphone while it
// speaks, and lets a loud, sustained voice talk over it (barge-in).

import type { Clip } from '../../shared/voice/mic'
import { bytesToBase64, plainType } from '../../shared/voice/mic'
import { rms } from '../../shared/voice/mouth'

export type ListenState = 'off' | 'idle' | 'hearing' | 'paused'

export const TICK_MS = 40
const START_TICKS = 3
const QUIET_TICKS = 20
const QUIET_SECONDS = QUIET_TICKS * (TICK_MS / 1000)
const MAX_CLIP_SECONDS = 20
const MIN_CLIP_SECONDS = 0.5
const LEARN_TICKS = 15
const BARGE_TICKS = 8
const BITS_PER_SECOND = 32_000
const PIECE_MS = 200
const TYPES = ['audio/webm;codecs=opus', 'audio/webm']

export interface ListenerEnv {
  getUserMedia(c: MediaStreamConstraints): Promise<MediaStream>
  makeAudioContext(): AudioContext
  isTypeSupported(type: string): boolean
  makeRecorder(stream: MediaStream, options?: MediaRecorderOptions): MediaRecorder
  now(): number
  every(ms: number, cb: () => void): () => void
}

export function browserListenerEnv(): ListenerEnv {
  return {
    getUserMedia: (c) => navigator.mediaDevices.getUserMedia(c),
    makeAudioContext: () => new AudioContext(),
    isTypeSupported: (t) => typeof MediaRecorder !== 'undefined' && MediaRecorder.isTypeSupported(t),
    makeRecorder: (s, o) => new MediaRecorder(s, o),
    now: () => performance.now(),
    every: (ms, cb) => {
      const t = setInterval(cb, ms)
      return () => clearInterval(t)
    },
  }
}

export interface ListenerHooks {
  onClip(clip: Clip): void
  canListen?: () => boolean
  onState?: (state: ListenState) => void
  canBarge?: () => boolean
  onBarge?: () => void
}

interface ClipRecording {
  rec: MediaRecorder
  chunks: Blob[]
  t0: number
}

export class HandsFreeListener {
  on = false
  state: ListenState = 'off'
  level = 0
  floor = 0.01
  echo = 0
  over = 0
  spk = 0
  loud = 0
  quiet = 0
  private clip: ClipRecording | null = null
  private stream: MediaStream | null = null
  private ctx: AudioContext | null = null
  private analyser: AnalyserNode | null = null
  private samples = new Float32Array(1024)
  private type: string | undefined
  private stopTimer: (() => void) | null = null
  private opening: Promise<void> | null = null

  constructor(
    private hooks: ListenerHooks,
    private env: ListenerEnv = browserListenerEnv(),
  ) {}

  private canListen(): boolean {
    return this.hooks.canListen ? this.hooks.canListen() : true
  }

  private canBarge(): boolean {
    return this.hooks.canBarge ? this.hooks.canBarge() : false
  }

  private setState(state: ListenState): void {
    if (this.state === state) return
    this.state = state
    this.hooks.onState?.(state)
  }

  // Throws when the microphone is refused. A start while one is opening
  // waits for that one.
  start(): Promise<void> {
    if (this.on) return Promise.resolve()
    this.opening ??= this.open().finally(() => (this.opening = null))
    return this.opening
  }

  private async open(): Promise<void> {
    const stream = await this.env.getUserMedia({ audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true } })
    try {
      const ctx = this.env.makeAudioContext()
      const analyser = ctx.createAnalyser()
      analyser.fftSize = 1024
      ctx.createMediaStreamSource(stream).connect(analyser)
      this.ctx = ctx
      this.analyser = analyser
    } catch (err) {
      stream.getTracks().forEach((t) => t.stop())
      throw err
    }
    this.stream = stream
    this.type = TYPES.find((t) => {
      try {
        return this.env.isTypeSupported(t)
      } catch {
        return false
      }
    })
    this.on = true
    this.loud = 0
    this.quiet = 0
    this.setState('idle')
    this.stopTimer = this.env.every(TICK_MS, () => this.tick())
  }

  stop(): void {
    this.on = false
    this.stopTimer?.()
    this.stopTimer = null
    this.endClip(false)
    this.stream?.getTracks().forEach((t) => t.stop())
    this.stream = null
    this.ctx?.close().catch(() => undefined)
    this.ctx = null
    this.analyser = null
    this.level = 0
    this.setState('off')
  }

  // One 40 ms step of the detector over the current input.
  tick(): void {
    if (!this.on || !this.analyser) return
    this.analyser.getFloatTimeDomainData(this.samples)
    this.step(rms(this.samples))
  }

  step(r: number): void {
    this.level = Math.min(1, r * 8)
    if (!this.canListen()) {
      this.endClip(false)
      this.loud = 0
      if (this.canBarge()) {
        if (this.bargeStep(r)) return
      } else {
        this.over = this.echo = this.spk = 0
      }
      this.setState('paused')
      return
    }
    const threshold = Math.max(0.018, this.floor * 3.2)
    if (!this.clip) {
      if (this.state === 'paused') this.setState('idle')
      if (r > threshold) {
        this.loud += 1
        if (this.loud >= START_TICKS) this.startClip()
      } else {
        this.loud = 0
        this.floor = this.floor * 0.97 + r * 0.03
      }
      return
    }
    this.quiet = r > 0.7 * threshold ? 0 : this.quiet + 1
    const long = this.clipSeconds() > MAX_CLIP_SECONDS
    if (long) this.floor = Math.max(this.floor, r / 2.5)
    if (this.quiet >= QUIET_TICKS || long) this.endClip(true)
  }

  // True when the tick is over (barge-in taken, or still learning the echo).
  private bargeStep(r: number): boolean {
    const threshold = Math.max(0.05, this.floor * 4, this.echo * 2.4)
    this.spk += 1
    if (this.spk < LEARN_TICKS) {
      this.echo = Math.max(this.echo, r * 0.8)
      this.setState('paused')
      return true
    }
    if (r > threshold) {
      this.over += 1
      if (this.over >= BARGE_TICKS) {
        this.spk = this.over = this.echo = 0
        this.hooks.onBarge?.()
        if (this.canListen()) {
          this.setState('idle')
          this.startClip()
        } else {
          this.setState('paused')
        }
        return true
      }
    } else {
      this.over = Math.max(0, this.over - 1)
      this.echo = this.echo * 0.9 + r * 0.1
    }
    return false
  }

  private clipSeconds(): number {
    return this.clip ? (this.env.now() - this.clip.t0) / 1000 : 0
  }

  private startClip(): void {
    if (!this.stream) return
    let rec: MediaRecorder
    try {
      rec = this.type
        ? this.env.makeRecorder(this.stream, { mimeType: this.type, audioBitsPerSecond: BITS_PER_SECOND })
        : this.env.makeRecorder(this.stream)
    } catch {
      return
    }
    const clip: ClipRecording = { rec, chunks: [], t0: this.env.now() }
    this.clip = clip
    this.quiet = 0
    rec.ondataavailable = (e) => {
      if (e.data && e.data.size > 0) clip.chunks.push(e.data)
    }
    rec.start(PIECE_MS)
    this.setState('hearing')
  }

  private endClip(send: boolean): void {
    const clip = this.clip
    if (!clip) return
    this.clip = null
    this.loud = 0
    const seconds = (this.env.now() - clip.t0) / 1000 - QUIET_SECONDS
    const finish = () => {
      if (this.state === 'hearing') this.setState(this.on ? 'idle' : 'off')
      if (!send || seconds < MIN_CLIP_SECONDS || clip.chunks.length === 0) return
      void this.deliver(clip, seconds)
    }
    if (clip.rec.state === 'inactive') {
      finish()
      return
    }
    clip.rec.addEventListener('stop', finish, { once: true })
    try {
      clip.rec.stop()
    } catch {
      finish()
    }
  }

  private async deliver(clip: ClipRecording, seconds: number): Promise<void> {
    // The type is known only once data has flowed.
    const type = clip.rec.mimeType || clip.chunks[0].type || 'audio/webm'
    const bytes = new Uint8Array(await new Blob(clip.chunks, { type }).arrayBuffer())
    this.hooks.onClip({ audio: bytesToBase64(bytes), mime: plainType(type) || 'audio/webm', seconds: Math.max(0.5, seconds) })
  }
}
