// The mascot's lip-sync: the playing sentence's loudness and brightness from
// an analyser become a mouth opening and one of four shapes. Browser speech
// has no audio to analyse; its word boundaries (where a voice reports them)
// make short pulses instead.

export type MouthShape = 'm' | 'e' | 'a' | 'o'

export interface MouthEnv {
  makeContext(): AudioContext | null
  now(): number
  after(ms: number, cb: () => void): () => void
}

const REST_MS = 1500
const PULSE_MS = 220
const SMOOTH = 0.45
const SAME_FRAME_MS = 8

function browserMouthEnv(): MouthEnv {
  return {
    makeContext: () => (typeof AudioContext !== 'undefined' ? new AudioContext() : null),
    now: () => performance.now(),
    after: (ms, cb) => {
      const t = setTimeout(cb, ms)
      return () => clearTimeout(t)
    },
  }
}

export function rms(samples: Float32Array): number {
  let sum = 0
  for (const v of samples) sum += v * v
  return samples.length ? Math.sqrt(sum / samples.length) : 0
}

// The opening and shape of one analyser read: `bins` are byte magnitudes.
export function mouthOf(samples: Float32Array, bins: Uint8Array): { level: number; shape: MouthShape } {
  const level = Math.min(1, 9 * rms(samples))
  let low = 0
  let high = 0
  for (let i = 2; i <= 23 && i < bins.length; i++) low += bins[i]
  for (let i = 24; i <= 89 && i < bins.length; i++) high += bins[i]
  const shape: MouthShape = level < 0.12 ? 'm' : high > 1.1 * low ? 'e' : level > 0.55 ? 'a' : 'o'
  return { level, shape }
}

export class MouthAnalyser {
  mouth = 0
  shape: MouthShape = 'm'
  beat = -Infinity
  // When the face last asked; whoever else reads `mouth` ticks only when it stopped asking.
  lastTick = -Infinity
  ctx: AudioContext | null = null
  analyser: AnalyserNode | null = null
  private samples = new Float32Array(512)
  private bins = new Uint8Array(256)
  private cancelRest: (() => void) | null = null

  // `playing` tells whether a sentence is playing now.
  constructor(
    private playing: () => boolean,
    private env: MouthEnv = browserMouthEnv(),
  ) {}

  attach(audio: HTMLAudioElement | object): void {
    const el = audio as HTMLAudioElement
    try {
      this.ctx ??= this.env.makeContext()
    } catch {
      this.ctx = null
    }
    const ctx = this.ctx
    if (!ctx || typeof el.addEventListener !== 'function') return
    if (ctx.state !== 'running') {
      // Routing into a stopped context would mute the sentence.
      ctx.resume().catch(() => undefined)
      el.addEventListener('timeupdate', () => this.pulse())
      return
    }
    try {
      if (!this.analyser) {
        this.analyser = ctx.createAnalyser()
        this.analyser.fftSize = 512
        this.analyser.connect(ctx.destination)
      }
      const source = ctx.createMediaElementSource(el)
      source.connect(this.analyser)
      const rest = () => {
        source.disconnect()
        this.restLater()
      }
      el.addEventListener('ended', rest)
      el.addEventListener('pause', rest)
      el.addEventListener('play', () => {
        this.cancelRest?.()
        this.cancelRest = null
        ctx.resume().catch(() => undefined)
      })
    } catch {
      // The sentence plays without lip-sync.
    }
  }

  private restLater(): void {
    this.cancelRest?.()
    this.cancelRest = this.env.after(REST_MS, () => {
      this.cancelRest = null
      if (this.playing()) this.restLater()
      else this.ctx?.suspend().catch(() => undefined)
    })
  }

  pulse(): void {
    this.beat = this.env.now()
  }

  tick(): number {
    // Two faces on one page share one reading per frame.
    if (this.env.now() - this.lastTick < SAME_FRAME_MS) return this.mouth
    let level = 0
    let shape: MouthShape = 'm'
    this.lastTick = this.env.now()
    const since = this.lastTick - this.beat
    if (this.analyser && this.playing()) {
      this.analyser.getFloatTimeDomainData(this.samples)
      this.analyser.getByteFrequencyData(this.bins)
      ;({ level, shape } = mouthOf(this.samples, this.bins))
    } else if (since >= 0 && since < PULSE_MS) {
      const t = 1 - since / PULSE_MS
      level = 0.25 + 0.5 * Math.sin(t * Math.PI)
      shape = level > 0.5 ? 'a' : 'o'
    }
    this.shape = shape
    this.mouth += (level - this.mouth) * SMOOTH
    return this.mouth
  }
}
