// Every change to the board: one undo step each, and a save soon after
// (at most two seconds behind the first unsaved change).

import { keepThreeLive } from '../lib/apply'
import { type Item, type EmbedItem } from '../lib/items'
import { redo as redoStep, remember, undo as undoStep } from '../lib/history'
import type { BoardState } from './board'

const SAVE_FAILED = 'This board could not be saved. Keep the window open and try again.'

export function useChanges(b: BoardState) {
  const { items, history, st, tabs, view, store } = b
  let saveTimer: ReturnType<typeof setTimeout> | undefined
  let saveDue = 0
  // Changes made and changes known to be on disk; a save in flight is not yet on disk.
  let changes = 0
  let stored = 0

  function change(next: Item[]): void {
    remember(history, items.value)
    items.value = next
    touched()
  }

  // A change that undo does not step through (a streamed model part).
  function quietChange(next: Item[]): void {
    items.value = next
    touched()
  }

  // Streamed model parts replace an embed many times a second: only the first
  // change of an embed is an undo step.
  function quietOrChange(next: Item[]): void {
    const same = next.length === items.value.length && next.every((i, n) => i.id === items.value[n].id)
    if (same) quietChange(next)
    else change(next)
  }

  // A finished drag is one undo step, back to the items before it.
  function dragged(before: Item[]): void {
    history.undo.push(before)
    history.redo = []
    touched()
  }

  function touched(): void {
    b.paint.dirty = true
    changes += 1
    const now = Date.now()
    if (!saveDue) saveDue = now + 2000
    clearTimeout(saveTimer)
    saveTimer = setTimeout(() => void saveNow(), Math.max(0, Math.min(700, saveDue - now)))
  }

  async function saveNow(): Promise<void> {
    clearTimeout(saveTimer)
    saveDue = 0
    if (stored === changes) return
    const upTo = changes
    try {
      await store.save(tabs.value.cur, items.value, { ...view }, st.light)
      stored = Math.max(stored, upTo)
    } catch {
      b.notice(SAVE_FAILED)
    }
  }

  // The current board is being removed: what it still had to save is dropped.
  function forgetUnsaved(): void {
    stored = changes
    clearTimeout(saveTimer)
  }

  // Leaving with a change not yet saved writes the rescue copy and the board
  // at once.
  function rescue(): void {
    if (stored === changes) return
    store.save(tabs.value.cur, items.value, { ...view }, st.light, true).catch(() => b.notice(SAVE_FAILED))
    void saveNow()
  }

  function undo(): void {
    const prev = undoStep(history, items.value)
    if (prev) {
      items.value = prev
      st.selected = null
      touched()
    }
  }
  function redo(): void {
    const next = redoStep(history, items.value)
    if (next) {
      items.value = next
      touched()
    }
  }

  function clearBoard(): void {
    if (!items.value.length || !confirm('Clear the whole board? You can undo this.')) return
    change([])
    st.selected = null
    st.selBox = null
  }

  function removeItems(ids: Set<string>): void {
    change(items.value.filter((i) => !ids.has(i.id)))
  }

  function addEmbed(embed: EmbedItem): void {
    change(keepThreeLive([...items.value, embed], embed.id))
    b.retitle(embed.title)
    b.fly({ x: embed.x, y: embed.y, w: embed.w, h: embed.h })
  }

  function wake(embed: EmbedItem): void {
    change(keepThreeLive(items.value, embed.id))
  }

  return {
    change,
    quietChange,
    quietOrChange,
    dragged,
    touched,
    saveNow,
    forgetUnsaved,
    rescue,
    undo,
    redo,
    clearBoard,
    removeItems,
    addEmbed,
    wake,
  }
}

export type Changes = ReturnType<typeof useChanges>
