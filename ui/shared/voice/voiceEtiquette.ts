// Windows speak in turn: each page tells the others when its voice starts
// and stops ("voice" events), and a yielding page (the panel) does not
// start while another window has been speaking for less than 30 s.

import { emitQev, onQev } from '../bridge/bridge'
import type { PageEvent } from '../bridge/events'
import type { SpeechEngine } from './speech'

// A window that never said it stopped counts as quiet after this long.
export const OTHERS_MS = 30_000
const FIRST_CHECK_MS = 250
const CHECK_EVERY_MS = 150

export interface VoiceDeps {
  now: () => number
  listen: (handler: (e: PageEvent) => void) => () => void
  send: (e: PageEvent) => void
  after?: (ms: number, cb: () => void) => void
}

const pageDeps: VoiceDeps = { now: () => Date.now(), listen: onQev, send: emitQev, after: (ms, cb) => void setTimeout(cb, ms) }

let pageOthers: (() => boolean) | null = null
let pageAfter: VoiceDeps['after'] = pageDeps.after

// Window names: "panel", "studio", "board", "overlay". Returns the stop of
// the listening.
export function setupVoiceEtiquette(engine: SpeechEngine, name: string, yieldToOthers: boolean, deps: VoiceDeps = pageDeps): () => void {
  const started = new Map<string, number>()
  const others = () => [...started.values()].some((at) => at > 0 && deps.now() - at < OTHERS_MS)
  engine.yieldToOthers = yieldToOthers
  engine.othersSpeaking = others
  engine.onbusy = (speaking) => deps.send({ type: 'voice', who: name, speaking })
  pageOthers = others
  pageAfter = deps.after ?? pageDeps.after
  return deps.listen((e) => {
    if (e.type !== 'voice' || typeof e.who !== 'string' || e.who === name) return
    started.set(e.who, e.speaking === true ? deps.now() : 0)
  })
}

// Whether another window started speaking less than 30 s ago and has not stopped.
export function othersSpeaking(): boolean {
  return pageOthers?.() ?? false
}

// Resolves once no other window speaks, or after `max` ms.
export function waitForOthers(max = 12_000): Promise<void> {
  const after = pageAfter ?? pageDeps.after!
  return new Promise((resolve) => {
    let waited = FIRST_CHECK_MS
    const check = () => {
      if (!othersSpeaking() || waited >= max) return resolve()
      waited += CHECK_EVERY_MS
      after(CHECK_EVERY_MS, check)
    }
    after(FIRST_CHECK_MS, check)
  })
}
