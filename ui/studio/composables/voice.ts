// The ask bar's microphone, and dictation written onto the board.

import { ref } from 'vue'
import { invokeCommand } from '../../shared/bridge/bridge'
import { type Clip, MicRecorder } from '../../shared/voice/mic'
import { micErrorText } from '../../shared/voice/micTexts'
import { wrapText } from '../lib/ink'
import { type Point, type TextItem, itemBox, newId } from '../lib/items'
import type { Ask } from './ask'
import type { BoardState } from './board'
import type { Changes } from './changes'
import type { NeatWriting } from './neatWriting'

export function useVoice(b: BoardState, c: Changes, ink: NeatWriting, ask: Ask) {
  const { items, st } = b
  const mic = new MicRecorder()
  const recording = ref<'' | 'ask' | 'dictate'>('')
  let lastDictated: string | null = null

  async function record(kind: 'ask' | 'dictate'): Promise<void> {
    if (recording.value) return finishRecording()
    try {
      await mic.start()
      recording.value = kind
      if (kind === 'dictate') b.notice('Listening… click Dictate again to write it on the board.')
    } catch (e) {
      b.notice(micErrorText(e), 6000)
    }
  }

  async function finishRecording(): Promise<void> {
    const kind = recording.value
    recording.value = ''
    let clip: Clip | null
    try {
      clip = await mic.stop()
    } catch {
      clip = null
    }
    const missed =
      kind === 'ask'
        ? 'I didn’t catch that. Click the mic and speak a little longer.'
        : 'I didn’t catch that. Click Dictate and speak a little longer.'
    if (!clip) return b.notice(missed, 5000)
    if (kind === 'dictate') b.notice('Writing it down…')
    try {
      const text = String((await invokeCommand('transcribe', { ...clip })) ?? '').trim()
      b.notice('')
      if (!text) return b.notice(missed, 5000)
      if (kind === 'ask') {
        st.question = text
        ask.send()
      } else dictate(text)
    } catch (err) {
      b.notice(String(err), 6000)
    }
  }

  function dictate(text: string): void {
    if (st.editing) {
      st.editing.text += (st.editing.text ? ' ' : '') + text
      return
    }
    const size = Math.max(18, 5 * st.width)
    const prev = items.value.find((i): i is TextItem => i.id === lastDictated && i.kind === 'text')
    const v = b.visible()
    const prevBox = prev ? itemBox(prev) : null
    const inView = prevBox && prevBox.x < v.x + v.w && prevBox.y + prevBox.h < v.y + v.h && prevBox.x + prevBox.w > v.x && prevBox.y > v.y
    const at: Point = inView && prevBox ? [prevBox.x, prevBox.y + prevBox.h + size * 0.6] : [v.x + v.w / 2 - 220, v.y + v.h / 2 - 20]
    const item: TextItem = {
      id: newId(),
      kind: 'text',
      x: at[0],
      y: at[1],
      text: wrapText(text, 48),
      size,
      color: st.color,
      dictated: true,
      ...(ink.neat.tidy ? { hand: true } : {}),
    }
    lastDictated = item.id
    c.change([...items.value, item])
  }

  return { recording, record }
}
