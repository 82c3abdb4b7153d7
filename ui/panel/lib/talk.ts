// Every "hold to talk" signal (Right Ctrl, the talk and dictation hotkeys,
// the talk button, the hand page's gesture, the phone's talk button) becomes
// one recording; its release becomes a question or a dictation.

import { dispatchEvent, type EventHandlers, type EventOf, type PageEvent } from '../../shared/bridge/events'
import type { Clip } from '../../shared/voice/mic'
import { MIC_REFUSED } from '../../shared/voice/micTexts'
import type { PanelState } from './state'

export const MIC_ERROR = MIC_REFUSED
export const NOT_CAUGHT = "Didn't catch that. Hold the right Ctrl key and speak a little longer."
export const TALK_TITLE = 'Talk (or hold the right Ctrl key)'
const TYPED_MAX = 140

export type TalkKind = 'ask' | 'dictate'

export interface TalkDeps {
  state: Pick<PanelState, 'voice' | 'busy' | 'agentRunning' | 'status'>
  recorder: { start(): Promise<void>; stop(): Promise<Clip | null>; readonly level: number }
  speech: { interrupt(): unknown; readonly speaking: boolean }
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>
  // As the Stop button does.
  stopAnswer(): void
  sendQuestion(text: string): Promise<void>
  note(text: string): void
  error(text: string): void
  frame(cb: () => void): void
}

// The note after a dictation: long texts show their first 140 characters.
export function typedNote(text: string): string {
  const chars = Array.from(text)
  const shown = chars.length > TYPED_MAX ? chars.slice(0, TYPED_MAX).join('') + '…' : text
  return `Typed: “${shown}”`
}

// The vertical scale of recording bar i (0 to 4).
export function barScale(i: number, level: number): number {
  return 0.25 + level * (0.6 + (i % 3) * 0.3)
}

export function createTalk(d: TalkDeps) {
  const s = d.state
  let cancels = 0
  let byHand = false

  function followLevel(): void {
    if (!s.voice.on) return
    s.voice.level = d.recorder.level
    d.frame(followLevel)
  }

  async function startTalk(kind: TalkKind): Promise<void> {
    if (s.voice.on || s.voice.busy) return
    s.voice.on = true
    s.voice.kind = kind
    const cut = d.speech.interrupt()
    if (cut && s.busy && !s.agentRunning) d.stopAnswer()
    d.invoke('warm_up').catch(() => undefined)
    try {
      await d.recorder.start()
    } catch {
      s.voice.on = false
      d.error(MIC_ERROR)
      return
    }
    if (!s.voice.on) {
      // Released before the microphone opened: nothing is sent.
      await d.recorder.stop()
      return
    }
    followLevel()
  }

  async function endTalk(): Promise<void> {
    if (!s.voice.on) return
    s.voice.on = false
    s.voice.level = 0
    s.voice.busy = true
    const kind = s.voice.kind
    const counter = cancels
    try {
      const clip = await d.recorder.stop()
      if (!clip || counter !== cancels) {
        s.status = ''
        return
      }
      if (kind === 'dictate') {
        s.status = 'Typing…'
        const typed = String((await d.invoke('dictate', { ...clip })) ?? '')
        if (typed && counter === cancels) d.note(typedNote(typed))
        s.status = ''
      } else {
        s.status = 'Listening…'
        const text = String((await d.invoke('transcribe', { ...clip })) ?? '')
        s.status = ''
        if (counter !== cancels) return
        if (text.trim()) await d.sendQuestion(text)
        else d.note(NOT_CAUGHT)
      }
    } catch (err) {
      s.status = ''
      if (counter === cancels) d.error(err instanceof Error ? err.message : String(err))
    } finally {
      s.voice.busy = false
    }
  }

  // A hand stop drops the recording and any reply of a clip already sent.
  async function handStop(): Promise<void> {
    const active = s.busy || s.agentRunning || d.speech.speaking || s.voice.on || s.voice.busy
    if (!active) return
    cancels += 1
    byHand = false
    if (s.voice.on) {
      s.voice.on = false
      s.voice.level = 0
      s.voice.busy = true
      await d.recorder.stop()
      s.voice.busy = false
      s.status = ''
    }
  }

  function onTalkKey(e: EventOf<'ptt'>): void {
    if (e.source === 'hand') {
      if (e.down === true) {
        if (s.voice.on || s.voice.busy) return
        byHand = true
        void startTalk('ask')
      } else if (byHand) {
        byHand = false
        void endTalk()
      }
      return
    }
    if (e.down === true) void startTalk('ask')
    else void endTalk()
  }

  const handlers: EventHandlers = {
    ptt: onTalkKey,
    dictate: (e) => {
      if (e.down === true) void startTalk('dictate')
      else void endTalk()
    },
    handstop: () => void handStop(),
  }

  function handleEvent(e: PageEvent): void {
    dispatchEvent(handlers, e)
  }

  // The talk button: ends a running recording or starts a question.
  function toggle(): void {
    if (s.voice.on) void endTalk()
    else void startTalk('ask')
  }

  return { startTalk, endTalk, handStop, handleEvent, toggle }
}

export type Talk = ReturnType<typeof createTalk>
