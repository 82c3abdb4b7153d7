import { describe, expect, it } from 'vitest'
import { cleanScene } from '../../shared/scene/scene'
import { cleanEpisode } from '../../shared/episodes/sceneEpisode'
import { LOOP_TIMEOUT, corpus, keysOf, mutateJson, propertyLoop } from './fuzz_loop'

const seedsOf = (name: string) => corpus(name).map((b) => JSON.parse(new TextDecoder().decode(b)) as unknown)

// What a page keeps must survive being saved as JSON and read back unchanged
// (toEqual: a key "constructor" the input brought would trip toStrictEqual's
// type check).
function survivesJson(value: unknown) {
  expect(JSON.parse(JSON.stringify(value))).toEqual(value)
}

function checkScene(scene: ReturnType<typeof cleanScene>) {
  if (!scene) return
  survivesJson(scene)
  expect(scene.objects.length).toBeLessThanOrEqual(40)
  expect(scene.links.length).toBeLessThanOrEqual(60)
  expect(scene.steps.length).toBeLessThanOrEqual(16)
  const ids = new Set(scene.objects.map((o) => o.id))
  expect(ids.size).toBe(scene.objects.length)
  for (const o of scene.objects) {
    for (const v of o.pos) expect(Math.abs(v)).toBeLessThanOrEqual(60)
    expect(o.size).toBeGreaterThanOrEqual(0.2)
  }
  for (const l of scene.links) expect(ids.has(l.from) && ids.has(l.to) && l.from !== l.to).toBe(true)
  for (const s of scene.steps) {
    expect(typeof s.say).toBe('string')
    for (const shape of s.shapes ?? []) {
      for (const p of shape.pts ?? []) for (const v of p) expect(Number.isFinite(v)).toBe(true)
    }
  }
  // A scene kept on a board is cleaned again when the board is opened.
  expect(JSON.stringify(cleanScene(JSON.parse(JSON.stringify(scene))))).toBe(JSON.stringify(scene))
}

describe('hostile scenes and episodes', () => {
  it(
    'any scene is cleaned into a bounded one that cleaning again leaves alone',
    async () => {
      const seeds = seedsOf('scene')
      const keys = [...keysOf(seeds)]
      await propertyLoop(
        'scene',
        seeds,
        (rand, seed) => mutateJson(rand, seed, keys),
        (raw) => {
          checkScene(cleanScene(raw))
        },
      )
    },
    LOOP_TIMEOUT,
  )

  it(
    'any episode keeps only chapters that can play, at most 16',
    async () => {
      const seeds = seedsOf('episode_page')
      const keys = [...keysOf(seeds)]
      await propertyLoop(
        'episode_page',
        seeds,
        (rand, seed) => mutateJson(rand, seed, keys),
        (raw) => {
          const episode = cleanEpisode(raw)
          if (!episode) return
          expect(episode.chapters.length).toBeGreaterThan(0)
          expect(episode.chapters.length).toBeLessThanOrEqual(16)
          expect(episode.total).toBeGreaterThanOrEqual(episode.chapters.length)
          expect(['calm', 'upbeat', 'epic', 'none']).toContain(episode.music)
          for (const c of episode.chapters) {
            expect(c.title).not.toBe('')
            if ('scene' in c) {
              expect(c.scene.steps.length).toBeGreaterThan(0)
              checkScene(c.scene)
            } else expect(c.pending).toBe(true)
          }
        },
      )
    },
    LOOP_TIMEOUT,
  )
})
