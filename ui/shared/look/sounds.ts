type Ctx = AudioContext
type Wave = OscillatorType

interface Tone {
  type: Wave
  from: number
  to: number
  dur: number
  vol: number
  at?: number
  attack?: number
}
interface Noise {
  dur: number
  vol: number
  from: number
  to: number
  at?: number
}

const SUSPEND_AFTER_MS = 3500

const EFFECTS: Record<string, { tones?: Tone[]; noises?: Noise[] }> = {
  boot: {
    tones: [
      { type: 'sawtooth', from: 55, to: 110, dur: 1.6, vol: 0.05, attack: 0.6 },
      { type: 'sine', from: 220, to: 880, dur: 1.2, vol: 0.06, at: 0.3, attack: 0.5 },
    ],
    noises: [{ dur: 1.4, vol: 0.05, from: 200, to: 6000 }],
  },
  whoosh: { noises: [{ dur: 0.45, vol: 0.09, from: 600, to: 5000 }] },
  chime: {
    tones: [880, 1320, 1760].map((f, i) => ({ type: 'sine' as Wave, from: f, to: f, dur: 0.9, vol: 0.05, at: i * 0.07, attack: 0.005 })),
  },
  pop: { tones: [{ type: 'sine', from: 500, to: 1100, dur: 0.12, vol: 0.08 }] },
  impact: {
    tones: [{ type: 'triangle', from: 90, to: 40, dur: 0.7, vol: 0.25, attack: 0.005 }],
    noises: [{ dur: 0.3, vol: 0.06, from: 3000, to: 300 }],
  },
  shimmer: {
    tones: [1047, 1319, 1568, 2093].map((f, i) => ({ type: 'sine' as Wave, from: f, to: f * 1.01, dur: 1.4, vol: 0.045, at: i * 0.09 })),
  },
}

export type SoundName = keyof typeof EFFECTS

export interface SoundDeps {
  makeContext: () => Ctx
  setTimer: (fn: () => void, ms: number) => unknown
  clearTimer: (id: unknown) => void
}

const browserDeps: SoundDeps = {
  makeContext: () => new AudioContext(),
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
}

function playTone(ctx: Ctx, t: Tone): void {
  const start = ctx.currentTime + (t.at ?? 0)
  const osc = ctx.createOscillator()
  const gain = ctx.createGain()
  osc.type = t.type
  osc.frequency.setValueAtTime(t.from, start)
  osc.frequency.exponentialRampToValueAtTime(t.to, start + t.dur)
  gain.gain.setValueAtTime(0.0001, start)
  gain.gain.exponentialRampToValueAtTime(t.vol, start + Math.min(t.attack ?? 0.02, t.dur / 2))
  gain.gain.exponentialRampToValueAtTime(0.0001, start + t.dur)
  osc.connect(gain).connect(ctx.destination)
  osc.start(start)
  osc.stop(start + t.dur + 0.05)
}

function playNoise(ctx: Ctx, n: Noise): void {
  const start = ctx.currentTime + (n.at ?? 0)
  const frames = Math.max(1, Math.floor(ctx.sampleRate * n.dur))
  const buffer = ctx.createBuffer(1, frames, ctx.sampleRate)
  const data = buffer.getChannelData(0)
  for (let i = 0; i < frames; i++) data[i] = Math.random() * 2 - 1
  const src = ctx.createBufferSource()
  src.buffer = buffer
  const band = ctx.createBiquadFilter()
  band.type = 'bandpass'
  band.Q.value = 1.2
  band.frequency.setValueAtTime(n.from, start)
  band.frequency.exponentialRampToValueAtTime(n.to, start + n.dur)
  const gain = ctx.createGain()
  gain.gain.setValueAtTime(0.0001, start)
  gain.gain.linearRampToValueAtTime(n.vol, start + n.dur * 0.4)
  gain.gain.linearRampToValueAtTime(0.0001, start + n.dur)
  src.connect(band).connect(gain).connect(ctx.destination)
  src.start(start)
}

export function createSounds(deps: SoundDeps = browserDeps) {
  let ctx: Ctx | null = null
  let broken = false
  let idleTimer: unknown = null

  function context(): Ctx | null {
    if (ctx || broken) return ctx
    try {
      ctx = deps.makeContext()
    } catch {
      broken = true
    }
    return ctx
  }

  // A context left running keeps the audio device busy; suspend it once quiet.
  function scheduleSuspend(c: Ctx): void {
    if (idleTimer !== null) deps.clearTimer(idleTimer)
    idleTimer = deps.setTimer(() => {
      idleTimer = null
      c.suspend().catch(() => undefined)
    }, SUSPEND_AFTER_MS)
  }

  const sounds = {
    on: true,
    play(name: SoundName): void {
      if (!sounds.on) return
      const effect = EFFECTS[name]
      const c = context()
      if (!effect || !c) return
      try {
        if (c.state === 'suspended') c.resume().catch(() => undefined)
        effect.tones?.forEach((t) => playTone(c, t))
        effect.noises?.forEach((n) => playNoise(c, n))
        scheduleSuspend(c)
      } catch {
        return
      }
    },
  }
  return sounds
}

export const Sounds = createSounds()
