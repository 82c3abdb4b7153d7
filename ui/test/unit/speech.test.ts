import { describe, expect, it } from 'vitest'
import { clean, createSpeech, takeSentences } from '../../shared/voice/speech'

describe('speech text', () => {
  it('speaks complete sentences only once they are followed by a blank', () => {
    expect(takeSentences('Hello there. How are')).toEqual({ sentences: ['Hello there.'], rest: ' How are' })
    expect(takeSentences('Done!')).toEqual({ sentences: [], rest: 'Done!' })
    expect(takeSentences('A. Ok. ')).toEqual({ sentences: ['A. Ok.'], rest: ' ' })
  })

  it('drops marks and reads addresses as "the link"', () => {
    expect(clean('- **Bold** see https://x.org/a "now"\n2. `code`')).toBe('Bold see the link now code')
  })

  it('the interruption preamble is given once, and only within 120 s', () => {
    let now = 0
    const s = createSpeech(() => now)
    s.pref = 'Fake voice'
    const spoken: unknown[] = []
    ;(globalThis as Record<string, unknown>).speechSynthesis = {
      speak: (u: unknown) => spoken.push(u),
      cancel: () => {},
      getVoices: () => [],
    }
    ;(globalThis as Record<string, unknown>).SpeechSynthesisUtterance = class {
      constructor(public text: string) {}
    }
    s.say('First point. Second point.')
    expect(s.interrupt()).not.toBeNull()
    expect(s.takeCut()).toMatch(/^\[You were speaking and the user interrupted you\. You had just said: "/)
    expect(s.takeCut()).toBe('')
    s.say('Again.')
    s.interrupt()
    now = 121_000
    expect(s.takeCut()).toBe('')
    delete (globalThis as Record<string, unknown>).speechSynthesis
    delete (globalThis as Record<string, unknown>).SpeechSynthesisUtterance
  })
})
