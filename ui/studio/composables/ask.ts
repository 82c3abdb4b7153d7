// The ask bar: questions about the selected part of the board (answered with
// speech and drawn steps) and questions for the assistant.

import { computed } from 'vue'
import { invokeCommand } from '../../shared/bridge/bridge'
import type { PageEvent } from '../../shared/bridge/events'
import { breakdown } from '../lib/breakdown'
import { type Item, shapeToItem } from '../lib/items'
import type { BoardState } from './board'
import type { Changes } from './changes'
import type { Drawing } from './drawing'
import type { Models } from './models'

export function useAsk(b: BoardState, c: Changes, drawing: Drawing, models: Models) {
  const { items, st } = b
  let asking = false

  const placeholder = computed(() =>
    st.selBox || st.selected ? 'Ask about the selected part…' : 'Ask anything, or name something to build in 3D…',
  )

  async function explain(question?: string): Promise<void> {
    const area = drawing.explainArea()
    if (area.w < 1 || area.h < 1) return
    const k = Math.min(1280 / area.w, 1280 / area.h, 2.5)
    st.status = 'Mentovo is looking at your board…'
    try {
      const reply = await invokeCommand<{ say?: string; steps?: unknown[]; model?: string | null }>('studio_explain', {
        image: drawing.areaPicture(area, k),
        q: question ?? st.question ?? '',
      })
      st.status = ''
      const say = typeof reply?.say === 'string' ? reply.say : ''
      const start = Date.now()
      const added: Item[] = []
      ;(Array.isArray(reply?.steps) ? reply!.steps : []).forEach((step, si) => {
        const shapes =
          step && typeof step === 'object' && Array.isArray((step as { shapes?: unknown }).shapes)
            ? (step as { shapes: unknown[] }).shapes
            : []
        shapes.forEach((sh, i) => {
          const it = sh && typeof sh === 'object' ? shapeToItem(sh as never, area.x, area.y, k) : null
          if (it) added.push({ ...it, born: start + 1400 * si + 180 * i })
        })
      })
      if (say) {
        b.speech.say(say, { interrupt: true })
        b.caption(say, 9000)
      }
      if (added.length) c.change([...items.value, ...added])
      if (!say && !added.length) b.notice('Mentovo had nothing to add here. Try asking a question.', 5000)
      if (typeof reply?.model === 'string' && reply.model) void breakdown(models.modelHost, { name: reply.model })
    } catch (err) {
      st.status = ''
      b.notice(String(err))
    }
  }

  function send(): void {
    const text = st.question.trim()
    if (st.selBox || st.selected) {
      void explain(text)
      st.question = ''
      return
    }
    if (!text) return
    st.question = ''
    asking = true
    st.status = 'Thinking…'
    invokeCommand('ask', { text }).catch((err) => {
      asking = false
      st.status = ''
      b.notice(String(err))
    })
  }

  // While a question typed here runs, the assistant's progress shows here.
  function onAskEvent(e: PageEvent): boolean {
    if (!asking) return false
    if (e.type === 'status') st.status = e.text
    else if (e.type === 'say_done') b.caption(e.text, 9000)
    else if (e.type === 'error') b.notice(e.text || 'Something went wrong.')
    else if (e.type === 'done') {
      asking = false
      st.status = ''
    } else return false
    return true
  }

  return { placeholder, explain, send, onAskEvent }
}

export type Ask = ReturnType<typeof useAsk>
