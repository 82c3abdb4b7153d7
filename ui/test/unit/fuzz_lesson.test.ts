import { describe, expect, it } from 'vitest'
import { readLesson } from '../../panel/views/learn/lessonFlow'
import { LOOP_TIMEOUT, corpus, keysOf, mutateJson, propertyLoop } from './fuzz_loop'

describe('hostile lessons', () => {
  it(
    'any lesson is read into texts, lists of texts and numbers',
    async () => {
      const seeds = corpus('lesson_page').map((b) => JSON.parse(new TextDecoder().decode(b)) as unknown)
      const keys = [...keysOf(seeds)]
      await propertyLoop(
        'lesson_page',
        seeds,
        (rand, seed) => mutateJson(rand, seed, keys),
        (raw) => {
          const lesson = readLesson(raw)
          expect(typeof lesson.title).toBe('string')
          for (const c of lesson.cards) for (const t of [c.title, c.body, c.example]) expect(typeof t).toBe('string')
          for (const q of lesson.quiz) {
            expect(typeof q.q).toBe('string')
            for (const o of q.options) expect(typeof o).toBe('string')
            expect(typeof q.answer).toBe('number')
          }
        },
      )
    },
    LOOP_TIMEOUT,
  )
})
