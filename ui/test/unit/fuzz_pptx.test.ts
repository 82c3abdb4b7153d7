import { describe, expect, it } from 'vitest'
import { slideText, readSlides } from '../../studio/lib/pptx'
import { LOOP_TIMEOUT, corpus, mutateBytes, propertyLoop } from './fuzz_loop'

// What a deck may be refused with, besides the inflater's own complaint
// about damaged data; anything else thrown is a fault.
const REFUSALS = ['not a zip', 'unsupported zip method', 'no slides', 'too large', 'file too large']
const isRefusal = (e: unknown) =>
  e instanceof Error && (REFUSALS.includes(e.message) || String((e as { code?: unknown }).code).startsWith('Z_'))

const text = new TextDecoder()

function checkText({ title, bullets }: { title: string; bullets: string[] }) {
  expect(typeof title).toBe('string')
  for (const b of bullets) {
    expect(typeof b).toBe('string')
    expect(b).not.toBe('')
    expect(b.trim()).toBe(b)
  }
}

describe('hostile decks', () => {
  it(
    'any deck is read as at most 80 numbered slides or refused by name',
    async () => {
      const seeds = corpus('pptx')
      await propertyLoop(
        'pptx',
        seeds,
        (rand, seed) => mutateBytes(rand, seed, seeds),
        async (bytes) => {
          let slides
          try {
            slides = await readSlides(bytes)
          } catch (e) {
            if (!isRefusal(e)) throw e
            return
          }
          expect(slides.length).toBeGreaterThan(0)
          expect(slides.length).toBeLessThanOrEqual(80)
          slides.forEach((s, i) => {
            expect([s.n, s.total]).toEqual([i + 1, slides.length])
            checkText(s)
          })
        },
      )
    },
    LOOP_TIMEOUT,
  )

  it(
    'any slide text gives a title and trimmed, non-empty bullets',
    async () => {
      const seeds = corpus('slide_xml')
      await propertyLoop(
        'slide_xml',
        seeds,
        (rand, seed) => mutateBytes(rand, seed, seeds),
        (bytes) => {
          const xml = text.decode(bytes)
          const read = slideText(xml)
          checkText(read)
          expect(slideText(xml)).toEqual(read)
        },
      )
    },
    LOOP_TIMEOUT,
  )
})
