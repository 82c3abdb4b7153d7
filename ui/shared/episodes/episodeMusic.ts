// Background music of an episode: a slow chord per bar in the mood's tempo,
// ducked while the narrator speaks. Without audio the episode plays silently.

export interface Mood {
  bpm: number
  chords: number[][]
  wave: OscillatorType
  lowpass: number
}

export const MOODS: Record<string, Mood> = {
  calm: {
    bpm: 60,
    chords: [
      [57, 60, 64],
      [53, 57, 60],
      [55, 59, 62],
      [52, 55, 59],
    ],
    wave: 'sine',
    lowpass: 900,
  },
  upbeat: {
    bpm: 96,
    chords: [
      [60, 64, 67],
      [55, 59, 62],
      [57, 60, 64],
      [53, 57, 60],
    ],
    wave: 'triangle',
    lowpass: 1600,
  },
  epic: {
    bpm: 72,
    chords: [
      [50, 57, 62],
      [46, 53, 58],
      [48, 55, 60],
      [45, 52, 57],
    ],
    wave: 'sawtooth',
    lowpass: 700,
  },
}

export const MASTER_LEVEL = 0.1
export const DUCKED = 0.35
const NOTE_LEVEL = 0.05
const FADE_IN_S = 2.5
const FOLLOW_MS = 200
const CLOSE_AFTER_MS = 1500

export const noteHz = (n: number): number => 440 * 2 ** ((n - 69) / 12)

// Seconds per bar of four beats.
export const barSeconds = (mood: Mood): number => (4 * 60) / mood.bpm

// The notes of bar n: the chord and its root an octave lower.
export function barNotes(mood: Mood, bar: number): number[] {
  const chord = mood.chords[bar % mood.chords.length]
  return [...chord, chord[0] - 12]
}

export interface MusicDeps {
  makeContext: () => AudioContext
  speaking: () => boolean
  setInterval: (fn: () => void, ms: number) => unknown
  clearInterval: (id: unknown) => void
  setTimeout: (fn: () => void, ms: number) => unknown
  random: () => number
}

export interface Music {
  stop(): void
}

const SILENT: Music = { stop: () => undefined }

function playBar(ctx: AudioContext, into: AudioNode, mood: Mood, bar: number, random: () => number): void {
  const start = ctx.currentTime
  const length = barSeconds(mood)
  for (const note of barNotes(mood, bar)) {
    const osc = ctx.createOscillator()
    const gain = ctx.createGain()
    osc.type = mood.wave
    osc.frequency.value = noteHz(note)
    osc.detune.value = (random() * 2 - 1) * 4
    gain.gain.setValueAtTime(0.0001, start)
    gain.gain.exponentialRampToValueAtTime(NOTE_LEVEL, start + length * 0.35)
    gain.gain.exponentialRampToValueAtTime(0.0001, start + length * 1.05)
    osc.connect(gain).connect(into)
    osc.start(start)
    osc.stop(start + length * 1.05 + 0.05)
  }
}

export function startMusic(moodName: string, deps: MusicDeps): Music {
  const mood = MOODS[moodName]
  if (!mood) return SILENT
  let ctx: AudioContext
  try {
    ctx = deps.makeContext()
  } catch {
    return SILENT
  }
  const master = ctx.createGain()
  const filter = ctx.createBiquadFilter()
  filter.type = 'lowpass'
  filter.frequency.value = mood.lowpass
  filter.connect(master).connect(ctx.destination)
  master.gain.setValueAtTime(0.0001, ctx.currentTime)
  master.gain.exponentialRampToValueAtTime(MASTER_LEVEL, ctx.currentTime + FADE_IN_S)

  let bar = 0
  const nextBar = () => playBar(ctx, filter, mood, bar++, deps.random)
  nextBar()
  const bars = deps.setInterval(nextBar, barSeconds(mood) * 1000)
  let fading = false
  const follow = deps.setInterval(() => {
    if (fading) return
    const level = deps.speaking() ? MASTER_LEVEL * DUCKED : MASTER_LEVEL
    master.gain.setTargetAtTime(level, ctx.currentTime, 0.25)
  }, FOLLOW_MS)

  return {
    stop() {
      if (fading) return
      fading = true
      deps.clearInterval(bars)
      deps.clearInterval(follow)
      master.gain.setTargetAtTime(0.0001, ctx.currentTime, 0.4)
      deps.setTimeout(() => void ctx.close().catch(() => undefined), CLOSE_AFTER_MS)
    },
  }
}

export const browserMusicDeps = (speaking: () => boolean): MusicDeps => ({
  makeContext: () => new AudioContext(),
  speaking,
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (id) => clearInterval(id as ReturnType<typeof setInterval>),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  random: Math.random,
})
