// Windows speak in turn: each page tells the others when its voice starts
// and stops ("voice" events), and a yielding page (the panel) does not
// start while another window has been speaking for less than 30 s.

import { emitQev, onQev } from './bridge'
import type { PageEvent } from './events'
import type { SpeechEngine } from './speech'

// A window that never said it stopped counts as quiet after this long.
export const OTHERS_MS = 30_000

export interface VoiceDeps {
  now: () => number
  listen: (handler: (e: PageEvent) => void) => () => void
  send: (e: PageEvent) => void
}

const pageDeps: VoiceDeps = { now: () => Date.now(), listen: onQev, send: emitQev }

// Window names: "panel", "studio", "board", "overlay". Returns the stop of
// the listening.
export function setupVoiceEtiquette(engine: SpeechEngine, name: string, yieldToOthers: boolean, deps: VoiceDeps = pageDeps): () => void {
  const started = new Map<string, number>()
  engine.yieldToOthers = yieldToOthers
  engine.othersSpeaking = () => [...started.values()].some((at) => at > 0 && deps.now() - at < OTHERS_MS)
  engine.onbusy = (speaking) => deps.send({ type: 'voice', who: name, speaking })
  return deps.listen((e) => {
    if (e.type !== 'voice' || typeof e.who !== 'string' || e.who === name) return
    started.set(e.who, e.speaking === true ? deps.now() : 0)
  })
}
