// The panel's side of hands-free listening: when the listener may hear and
// barge in, what a clip becomes (a question, "Yes?" or nothing), the
// follow-up window in which no wake phrase is needed, and the switch.

import type { Clip } from '../../shared/voice/mic'
import type { ListenerHooks, ListenState } from './handsFree'
import type { PanelState } from './state'
import { MIC_ERROR } from './talk'
import { strip_wake_phrase } from './wakePhrase'

const FOLLOW_UP_MS = 8_000
const AFTER_BARGE_MS = 10_000

export const HANDS_FREE_OFF_TITLE = 'Hands-free: talk without pressing anything'

export function handsFreeTitle(on: boolean, wakeWord: boolean): string {
  if (!on) return HANDS_FREE_OFF_TITLE
  return wakeWord ? 'Hands-free is on. Say “Hey QEV”. Click to turn off.' : 'Hands-free is on. Click to turn off.'
}

export interface ListenerLike {
  readonly on: boolean
  readonly state: ListenState
  readonly level: number
  start(): Promise<void>
  stop(): void
}

export interface HandsFreeDeps {
  state: Pick<PanelState, 'cfg' | 'busy' | 'agentRunning' | 'voice' | 'view' | 'handsFree'>
  speech: { interrupt(): unknown; readonly speaking: boolean; say(text: string, opts?: { interrupt?: boolean }): void }
  othersSpeaking(): boolean
  makeListener(hooks: ListenerHooks): ListenerLike
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>
  sendQuestion(text: string): Promise<void>
  stopAnswer(): void
  setPrefs(prefs: Record<string, unknown>): Promise<void>
  error(text: string): void
  now(): number
}

export function createHandsFree(d: HandsFreeDeps) {
  const s = d.state
  let followUpUntil = 0

  const wanted = () => s.cfg.handsFree === true
  const talking = () => s.voice.on || s.voice.busy
  const lessonOpen = () => s.view === 'lesson'

  function canListen(): boolean {
    return wanted() && !s.busy && !s.agentRunning && !talking() && !d.speech.speaking && !d.othersSpeaking() && !lessonOpen()
  }

  function canBarge(): boolean {
    return wanted() && d.speech.speaking && !talking() && !s.agentRunning && !lessonOpen()
  }

  function onBarge(): void {
    const cut = d.speech.interrupt()
    if (cut && s.busy && !s.agentRunning) d.stopAnswer()
    followUpUntil = d.now() + AFTER_BARGE_MS
  }

  async function onClip(clip: Clip): Promise<void> {
    const wakeNeeded = s.cfg.wakeWord !== false && d.now() > followUpUntil
    let reply: Record<string, unknown>
    try {
      const r = await d.invoke('listen_clip', { ...clip, wake: wakeNeeded })
      reply = r && typeof r === 'object' ? (r as Record<string, unknown>) : {}
    } catch {
      return
    }
    const text = typeof reply.text === 'string' ? reply.text : ''
    let woke: boolean
    let rest: string
    if (wakeNeeded) {
      woke = reply.woke === true
      rest = text
    } else {
      woke = true
      rest = strip_wake_phrase(text).rest
    }
    if (!rest.trim()) {
      if (wakeNeeded && woke) {
        followUpUntil = d.now() + FOLLOW_UP_MS
        d.speech.say('Yes?', { interrupt: true })
      }
      return
    }
    // Heard without the wake phrase while it was needed: not for us.
    if (wakeNeeded && !woke) return
    await d.sendQuestion(rest.trim())
  }

  const listener = d.makeListener({
    onClip: (clip) => void onClip(clip),
    canListen,
    canBarge,
    onBarge,
    onState: (state) => (s.handsFree.state = state),
  })

  // After every answer the user may follow up without the wake phrase.
  function grace(): void {
    if (wanted()) followUpUntil = d.now() + FOLLOW_UP_MS
  }

  async function follow(): Promise<void> {
    if (!wanted()) {
      if (listener.on) listener.stop()
      s.handsFree.on = false
      s.handsFree.level = 0
      return
    }
    if (listener.on) return
    try {
      await listener.start()
    } catch {
      if (!wanted()) return
      s.handsFree.on = false
      await d.setPrefs({ handsFree: false })
      d.error(MIC_ERROR)
      return
    }
    // Switched off while the microphone was opening.
    if (!wanted()) {
      listener.stop()
      return
    }
    s.handsFree.on = true
  }

  function copyLevel(): void {
    s.handsFree.level = listener.level
  }

  return { follow, grace, copyLevel, canListen, canBarge, onClip, onBarge, listener, followUpUntil: () => followUpUntil }
}

export type HandsFree = ReturnType<typeof createHandsFree>
