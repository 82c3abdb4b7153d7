// 3D models on the board: built in Blender when the user has it, else with
// the quick built-in 3D; the views drawn inside embeds, by embed id.

import { invokeCommand } from '../../shared/bridge/bridge'
import { writeKey } from '../../shared/bridge/storage'
import type { ModelViewer } from '../../shared/model/viewer'
import { type ModelHost, breakdown, createDesign } from '../lib/breakdown'
import { partCount } from '../lib/embeds'
import { saveModelFile } from '../lib/export3d'
import { type EmbedItem, freeSpace } from '../lib/items'
import { BLENDER_KEY, type BoardState } from './board'
import type { Changes } from './changes'
import type { Drawing } from './drawing'

const BLENDER_DOWNLOAD = 'https://www.blender.org/download/'

// The views drawn in embeds, by embed id: model viewers and deck carousels.
export type EmbedView = { stop?: () => void; viewer?: () => ModelViewer | null; next?: () => void; prev?: () => void }

export function useModels(b: BoardState, c: Changes, drawing: Drawing) {
  const { items, st } = b
  const blenderReady = () => st.blenderFound && st.blenderOn

  function toggleBlender(): void {
    if (!st.blenderFound) {
      b.notice('The Blender engine makes far better 3D models. Install Blender (it is free), then reopen the whiteboard.', 8000)
      void invokeCommand('open_link', { url: BLENDER_DOWNLOAD }).catch(() => undefined)
      return
    }
    st.blenderOn = !st.blenderOn
    writeKey(BLENDER_KEY, st.blenderOn ? 'on' : 'off')
    b.notice(st.blenderOn ? '3D models are now built in Blender.' : '3D models use the quick built-in 3D.', 4000)
  }

  const modelHost: ModelHost = {
    items: () => items.value,
    change: c.change,
    addEmbed: c.addEmbed,
    freeSpace: (w, h) => freeSpace(items.value, w, h, b.visible()),
    status: (t) => (st.status = t),
    notice: (t, ms = 6000) => b.notice(t, ms),
    say: (t) => b.speech.say(t, { interrupt: true }),
    invoke: (name, args) => invokeCommand(name, args),
    blender: blenderReady,
  }

  function askModel(create: boolean): void {
    const text = st.question.trim()
    if (!text) {
      b.notice(
        create
          ? 'Describe what to design, for example "a futuristic electric scooter" or "a cosy treehouse café".'
          : 'Type what to build in 3D, for example "a jet engine" or "a human heart".',
        5000,
      )
      return
    }
    st.question = ''
    void (create ? createDesign(modelHost, text) : breakdown(modelHost, { name: text }))
  }

  // A name, else the selected area's picture with the bar's words.
  function breakdownOf(name?: string): Promise<void> {
    if (name) return breakdown(modelHost, { name })
    const area = drawing.explainArea()
    const q = st.question
    st.question = ''
    return breakdown(modelHost, { image: drawing.areaPicture(area, Math.min(1280 / area.w, 1280 / area.h, 2.5)), q })
  }

  const refs = new Map<string, { view?: () => unknown }>()
  function keepRef(id: string, el: unknown): void {
    if (el) refs.set(id, el as { view?: () => unknown })
    else refs.delete(id)
  }
  const viewOf = (id: string) => (refs.get(id)?.view?.() ?? null) as EmbedView | null

  const saveModel = (e: EmbedItem) => saveModelFile(e.title, (!e.frozen && viewOf(e.id)?.viewer?.()?.group) || null, modelHost)
  const canSave = (e: EmbedItem) => e.type === 'model' && partCount(e) > 0 && !e.streaming

  return { blenderReady, toggleBlender, modelHost, askModel, breakdownOf, refs, keepRef, viewOf, saveModel, canSave }
}

export type Models = ReturnType<typeof useModels>
