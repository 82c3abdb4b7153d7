// The episode player's running order: title card, then per chapter a cut to
// black, its card, a wait for a chapter still being written, its scene, and
// at the end the closing card. Time, speech, sounds and the drawn scene come
// in as dependencies, so tests run it on a fake clock.

import type { Episode, EpisodeChapter } from './sceneEpisode'

export type PlayerState = 'title' | 'chapter' | 'play' | 'end'
export type Cue = 'impact' | 'whoosh' | 'chime' | 'shimmer'

export interface PlayerView {
  state: PlayerState
  chapter: number
  black: boolean
}

export interface PlayerDeps {
  wait: (ms: number) => Promise<void>
  // The episode as it is now: chapters keep arriving while it plays.
  episode: () => Episode | undefined
  say: (text: string) => void
  cue: (name: Cue) => void
  show: (view: PlayerView) => void
  // Draws chapter i's scene and resolves when its last step is done.
  playScene: (index: number) => Promise<void>
  musicStart: (mood: string) => void
  musicStop: () => void
  started: () => void
  finished: () => void
}

export const TITLE_MS = 3200
export const CUT_MS = 450
export const CARD_MS = 2300
export const PENDING_CHECK_MS = 500
export const PENDING_CHECKS = 360
export const AFTER_SCENE_MS = 1200
export const MUSIC_TAIL_MS = 6000
export const CLOSING_LINE = "That's the episode. Want to go deeper? Start the full course."

const isPending = (c: EpisodeChapter | undefined): boolean => !c || 'pending' in c

// A run is cancelled by starting another or stopping; every wait checks.
export class EpisodeRun {
  private live = true
  private view: PlayerView = { state: 'title', chapter: 0, black: false }

  constructor(private readonly deps: PlayerDeps) {}

  stop(): void {
    this.live = false
  }

  get running(): boolean {
    return this.live
  }

  async play(): Promise<void> {
    const first = this.deps.episode()
    if (!first) return
    this.deps.musicStart(first.music)
    this.set({ state: 'title', chapter: 0, black: false })
    this.deps.started()
    this.deps.cue('impact')
    this.deps.say(`${first.title}.`)
    if (!(await this.pause(TITLE_MS))) return
    for (let i = 0; i < (this.deps.episode()?.chapters.length ?? 0); i++) {
      if (!(await this.chapter(i))) return
    }
    await this.closing()
  }

  private async chapter(i: number): Promise<boolean> {
    if (!(await this.cut({ state: 'chapter', chapter: i, black: false }))) return false
    const title = this.deps.episode()?.chapters[i]?.title ?? ''
    this.deps.cue('chime')
    this.deps.say(`Chapter ${i + 1}. ${title}.`)
    if (!(await this.pause(CARD_MS))) return false
    for (let n = 0; n < PENDING_CHECKS && isPending(this.deps.episode()?.chapters[i]); n++) {
      if (!(await this.pause(PENDING_CHECK_MS))) return false
    }
    // Still not written after three minutes: the film goes on without it.
    if (isPending(this.deps.episode()?.chapters[i])) return true
    if (!(await this.cut({ state: 'play', chapter: i, black: false }))) return false
    await this.deps.playScene(i)
    if (!this.live) return false
    return this.pause(AFTER_SCENE_MS)
  }

  private async closing(): Promise<void> {
    if (!(await this.cut({ state: 'end', chapter: this.view.chapter, black: false }))) return
    this.deps.cue('shimmer')
    this.deps.say(CLOSING_LINE)
    this.deps.finished()
    if (await this.pause(MUSIC_TAIL_MS)) this.deps.musicStop()
  }

  // A whoosh into black; the next view comes up out of it.
  private async cut(next: PlayerView): Promise<boolean> {
    this.deps.cue('whoosh')
    this.set({ ...this.view, black: true })
    if (!(await this.pause(CUT_MS))) return false
    this.set(next)
    return true
  }

  private async pause(ms: number): Promise<boolean> {
    await this.deps.wait(ms)
    return this.live
  }

  private set(view: PlayerView): void {
    this.view = view
    this.deps.show(view)
  }
}

// The title card's numbered list and the chapter card's header.
export function chapterHeader(index: number, count: number): string {
  return `Chapter ${index + 1} of ${count}`
}

export type Segment = 'played' | 'current' | 'pending' | 'waiting'

// The play state's bar: one segment per chapter.
export function progressSegments(episode: Episode, current: number): Segment[] {
  return episode.chapters.map((c, i) => {
    if (i < current) return 'played'
    if (i === current) return 'current'
    return 'pending' in c ? 'pending' : 'waiting'
  })
}
