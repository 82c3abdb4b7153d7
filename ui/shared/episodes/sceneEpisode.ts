// The episode normaliser of the episode player: chapters that cannot be
// played are left out, pending ones keep their place.

import { type Scene, cleanScene } from '../scene/scene'
import { type JsonObject, booleanOf, isObject, listOf, numberOf, textOf } from '../scene/sceneValues'

export type EpisodeChapter = { title: string; pending: true } | { title: string; scene: Scene }

export interface Episode extends JsonObject {
  title: string
  music: string
  total: number
  chapters: EpisodeChapter[]
}

const MUSIC = ['calm', 'upbeat', 'epic', 'none']

function cleanChapter(raw: JsonObject, n: number): EpisodeChapter | undefined {
  const title = textOf(raw.title, 80)
  if (booleanOf(raw.pending)) return { title: title || `Chapter ${n}`, pending: true }
  const written = isObject(raw.scene) ? raw.scene : raw
  const canvas = written.canvas === '3d' || Array.isArray(written.objects) ? '3d' : 'board'
  const scene = cleanScene({ ...written, canvas })
  if (!scene || scene.steps.length === 0) return undefined
  return { title: title || scene.title || `Chapter ${n}`, scene }
}

export function cleanEpisode(raw: unknown): Episode | undefined {
  if (!isObject(raw)) return undefined
  const chapters = listOf(raw.chapters, Infinity)
    .filter(isObject)
    .slice(0, 16)
    .map((c, i) => cleanChapter(c, i + 1))
    .filter((c) => c !== undefined)
  if (chapters.length === 0) return undefined
  return {
    ...raw,
    title: textOf(raw.title, 120) || chapters[0].title,
    music: typeof raw.music === 'string' && MUSIC.includes(raw.music) ? raw.music : 'calm',
    total: Math.max(chapters.length, numberOf(raw.total, 0, 0, 16)),
    chapters,
  }
}
