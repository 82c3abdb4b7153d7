import { afterEach, describe, expect, it, vi } from 'vitest'
import type { PageEvent } from '../../shared/bridge/events'
import { createSpeech } from '../../shared/voice/speech'
import { OTHERS_MS, setupVoiceEtiquette } from '../../shared/voice/voiceEtiquette'

// A browser voice that finishes each sentence when told to.
function fakeVoice() {
  const pending: { text: string; onend?: () => void }[] = []
  vi.stubGlobal(
    'SpeechSynthesisUtterance',
    class {
      constructor(public text: string) {}
    },
  )
  vi.stubGlobal('speechSynthesis', { speak: (u: { text: string }) => pending.push(u), cancel: () => undefined, getVoices: () => [] })
  return { pending, finish: () => pending.shift()?.onend?.() }
}

function windows() {
  let time = 1000
  const handlers: ((e: PageEvent) => void)[] = []
  const sent: PageEvent[] = []
  const deps = {
    now: () => time,
    listen: (h: (e: PageEvent) => void) => (handlers.push(h), () => undefined),
    send: (e: PageEvent) => sent.push(e),
  }
  const hear = (e: object) => handlers.forEach((h) => h(e as PageEvent))
  return { deps, sent, hear, pass: (ms: number) => (time += ms) }
}

afterEach(() => vi.unstubAllGlobals())

// An engine set to a browser voice, so that everything it says is spoken at once.
function browserSpoken() {
  const engine = createSpeech()
  engine.pref = 'Fake voice'
  return engine
}

describe('windows speaking in turn', () => {
  it('announces when its voice starts and when it has said everything', () => {
    const voice = fakeVoice()
    const w = windows()
    const engine = browserSpoken()
    setupVoiceEtiquette(engine, 'board', false, w.deps)
    engine.say('One. Two.')
    engine.say('Three.')
    expect(w.sent).toEqual([{ type: 'voice', who: 'board', speaking: true }])
    voice.finish()
    voice.finish()
    expect(w.sent.at(-1)).toEqual({ type: 'voice', who: 'board', speaking: false })
    expect(w.sent).toHaveLength(2)
    engine.say('Again.')
    engine.stop()
    expect(w.sent.slice(2).map((e) => (e as { speaking: boolean }).speaking)).toEqual([true, false])
  })

  it.each<[string, object[], number, boolean]>([
    ['another window speaking', [{ type: 'voice', who: 'board', speaking: true }], 0, false],
    [
      'another window that stopped',
      [
        { type: 'voice', who: 'board', speaking: true },
        { type: 'voice', who: 'board', speaking: false },
      ],
      0,
      true,
    ],
    ['another window silent for 30 s without a word', [{ type: 'voice', who: 'studio', speaking: true }], OTHERS_MS, true],
    ['its own name, as sent back to it', [{ type: 'voice', who: 'panel', speaking: true }], 0, true],
  ])('the yielding panel with %s speaks: %s', (_name, events, wait, speaks) => {
    const voice = fakeVoice()
    const w = windows()
    const engine = browserSpoken()
    setupVoiceEtiquette(engine, 'panel', true, w.deps)
    events.forEach(w.hear)
    w.pass(wait)
    engine.say('Hello there.')
    expect(voice.pending.map((u) => u.text)).toEqual(speaks ? ['Hello there.'] : [])
  })

  it('a window that does not yield speaks over the others', () => {
    const voice = fakeVoice()
    const w = windows()
    const engine = browserSpoken()
    setupVoiceEtiquette(engine, 'board', false, w.deps)
    w.hear({ type: 'voice', who: 'panel', speaking: true })
    engine.say('A bar.')
    expect(voice.pending.map((u) => u.text)).toEqual(['A bar.'])
  })
})
