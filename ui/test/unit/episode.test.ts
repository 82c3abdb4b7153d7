import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { DUCKED, MASTER_LEVEL, MOODS, barNotes, barSeconds, noteHz, startMusic } from '../../shared/episodes/episodeMusic'
import { CLOSING_LINE, EpisodeRun, type PlayerDeps, progressSegments } from '../../shared/episodes/episodePlayer'
import { type Episode, cleanEpisode } from '../../shared/episodes/sceneEpisode'

const written = (title: string) => ({ title, scene: { steps: [{ say: `${title} line.`, shapes: [{ t: 'dot', x: 1, y: 1 }] }] } })
const pending = (title: string) => ({ title, pending: true })
const plan = (...chapters: object[]) => ({ title: 'Volcanoes', music: 'epic', total: chapters.length, chapters })

// A player on vitest's fake clock whose every outward act lands in `log`.
function player(raw: { chapters: object[] }) {
  const log: string[] = []
  let current: Episode | undefined = cleanEpisode(raw)
  const deps: PlayerDeps = {
    wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    episode: () => current,
    say: (text) => log.push(`say ${text}`),
    cue: (name) => log.push(`cue ${name}`),
    show: (v) => log.push(v.black ? 'black' : `${v.state} ${v.chapter}`),
    playScene: (i) => {
      log.push(`scene ${i}`)
      return new Promise((resolve) => setTimeout(resolve, 1000))
    },
    musicStart: (mood) => log.push(`music ${mood}`),
    musicStop: () => log.push('music off'),
    started: () => log.push('started'),
    finished: () => log.push('finished'),
  }
  const run = new EpisodeRun(deps)
  const done = run.play()
  const arrive = (index: number, chapter: object) => {
    const chapters = [...raw.chapters]
    chapters[index] = chapter
    raw = { ...raw, chapters }
    current = cleanEpisode(raw)
  }
  return { log, run, done, arrive }
}

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('episode player', () => {
  it('plays title, chapter cards, scenes and the end card in order', async () => {
    const p = player(plan(written('Fire'), written('Ash')))
    await vi.runAllTimersAsync()
    await p.done
    expect(p.log).toEqual([
      'music epic',
      'title 0',
      'started',
      'cue impact',
      'say Volcanoes.',
      'cue whoosh',
      'black',
      'chapter 0',
      'cue chime',
      'say Chapter 1. Fire.',
      'cue whoosh',
      'black',
      'play 0',
      'scene 0',
      'cue whoosh',
      'black',
      'chapter 1',
      'cue chime',
      'say Chapter 2. Ash.',
      'cue whoosh',
      'black',
      'play 1',
      'scene 1',
      'cue whoosh',
      'black',
      'end 1',
      'cue shimmer',
      `say ${CLOSING_LINE}`,
      'finished',
      'music off',
    ])
  })

  // Times are counted from the chapter's card (after the title and the cut).
  const cardAt = 3200 + 450
  const threeMinutes = 2300 + 360 * 500
  it.each<[string, number | null, number, string]>([
    // Checked every 500 ms, then the cut of 450 ms.
    ['a chapter arriving during the wait plays at once', 20_000, 20_000 + 500 + 450, 'play 0'],
    ['a chapter still pending after three minutes is skipped', null, threeMinutes + 450, 'chapter 1'],
  ])('%s', async (_name, arrivesAfter, by, expected) => {
    const p = player(plan(pending('Fire'), written('Ash')))
    await vi.advanceTimersByTimeAsync(cardAt)
    expect(p.log.at(-1)).toBe('say Chapter 1. Fire.')
    if (arrivesAfter !== null) {
      await vi.advanceTimersByTimeAsync(arrivesAfter)
      expect(p.log).not.toContain(expected)
      p.arrive(0, written('Fire'))
    } else {
      await vi.advanceTimersByTimeAsync(by - 1)
      expect(p.log).not.toContain(expected)
    }
    await vi.advanceTimersByTimeAsync(by - (arrivesAfter ?? by - 1))
    expect(p.log).toContain(expected)
    if (arrivesAfter === null) expect(p.log).not.toContain('scene 0')
  })

  it('says nothing more once stopped', async () => {
    const p = player(plan(written('Fire')))
    await vi.advanceTimersByTimeAsync(100)
    p.run.stop()
    const before = p.log.length
    await vi.runAllTimersAsync()
    await p.done
    expect(p.log.length).toBe(before)
  })

  it('marks chapters played, current, being written and waiting', () => {
    const episode = cleanEpisode(plan(written('A'), written('B'), pending('C'), written('D')))!
    expect(progressSegments(episode, 1)).toEqual(['played', 'current', 'pending', 'waiting'])
  })
})

// An audio context that records what the music asks of its gains.
function fakeAudio() {
  const targets: number[] = []
  const param = () => ({
    value: 0,
    setValueAtTime: vi.fn(),
    exponentialRampToValueAtTime: vi.fn(),
    setTargetAtTime: (v: number) => targets.push(v),
  })
  const node = () => ({
    connect: (n: unknown) => n,
    gain: param(),
    frequency: param(),
    detune: param(),
    type: '',
    start: vi.fn(),
    stop: vi.fn(),
  })
  const ctx = {
    currentTime: 0,
    destination: {},
    createGain: node,
    createOscillator: node,
    createBiquadFilter: node,
    close: () => Promise.resolve(),
  }
  return { ctx: ctx as unknown as AudioContext, targets }
}

describe('episode music', () => {
  it.each([
    ['calm', 4, [57, 60, 64, 45]],
    ['upbeat', 2.5, [60, 64, 67, 48]],
    ['epic', 10 / 3, [50, 57, 62, 38]],
  ])('%s: a bar lasts %s s and sounds the chord with its root an octave down', (mood, seconds, notes) => {
    expect(barSeconds(MOODS[mood])).toBeCloseTo(seconds)
    expect(barNotes(MOODS[mood], 4)).toEqual(notes)
  })

  it('tunes note 69 to 440 Hz and 81 an octave up', () => {
    expect([noteHz(69), noteHz(81)]).toEqual([440, 880])
  })

  it.each(['none', 'disco'])('mood %s is silent', (mood) => {
    const makeContext = vi.fn()
    startMusic(mood, {
      makeContext,
      speaking: () => false,
      setInterval: vi.fn(),
      clearInterval: vi.fn(),
      setTimeout: vi.fn(),
      random: () => 0.5,
    })
    expect(makeContext).not.toHaveBeenCalled()
  })

  it('ducks to 35 % while the narrator speaks', () => {
    const audio = fakeAudio()
    let speaking = true
    const music = startMusic('epic', {
      makeContext: () => audio.ctx,
      speaking: () => speaking,
      setInterval: (fn, ms) => setInterval(fn, ms),
      clearInterval: (id) => clearInterval(id as ReturnType<typeof setInterval>),
      setTimeout: (fn, ms) => setTimeout(fn, ms),
      random: () => 0.5,
    })
    vi.advanceTimersByTime(200)
    speaking = false
    vi.advanceTimersByTime(200)
    expect(audio.targets).toEqual([MASTER_LEVEL * DUCKED, MASTER_LEVEL])
    music.stop()
    vi.advanceTimersByTime(1000)
    expect(audio.targets.at(-1)).toBe(0.0001)
  })
})
