// The board tabs: opening, adding, closing and renaming boards.

import { cutChars } from '../../shared/bridge/text'
import { settleLoaded } from '../lib/apply'
import { addBoard, closeBoard, writeTabs } from '../lib/boards'
import type { BoardState } from './board'
import type { Changes } from './changes'

export function useBoards(b: BoardState, c: Changes) {
  const { items, history, st, tabs, view, store } = b

  async function loadBoard(): Promise<void> {
    items.value = []
    history.undo = []
    history.redo = []
    st.selected = null
    st.selBox = null
    try {
      const rec = await store.load(tabs.value.cur)
      if (rec) {
        items.value = settleLoaded(rec.items)
        Object.assign(view, rec.view ?? { x: 0, y: 0, z: 1 })
        st.light = rec.light === true
      } else Object.assign(view, { x: 0, y: 0, z: 1 })
    } catch {
      b.notice('This board could not be opened.')
    }
    b.paint.dirty = true
  }

  async function openBoard(id: string): Promise<void> {
    if (id === tabs.value.cur) return
    await c.saveNow()
    b.speech.stop()
    tabs.value = { ...tabs.value, cur: id }
    writeTabs(tabs.value)
    await loadBoard()
  }

  async function newBoard(): Promise<void> {
    const next = addBoard(tabs.value)
    if (!next) return b.notice('You have 20 boards. Close one to start another.', 4000)
    await c.saveNow()
    tabs.value = next
    writeTabs(next)
    await loadBoard()
  }

  async function closeTab(id: string): Promise<void> {
    const board = tabs.value.list.find((t) => t.id === id)
    if (!board) return
    const isEmpty = id === tabs.value.cur ? !items.value.length : false
    if (!(id !== tabs.value.cur && isEmpty) && !confirm(`Close “${board.title}”? Everything on it is removed.`)) return
    if (id === tabs.value.cur) c.forgetUnsaved()
    await store.drop(id).catch(() => undefined)
    const wasCurrent = id === tabs.value.cur
    tabs.value = closeBoard(tabs.value, id)
    writeTabs(tabs.value)
    if (wasCurrent) await loadBoard()
  }

  function renameTab(id: string): void {
    const board = tabs.value.list.find((t) => t.id === id)
    const title = board && prompt('Name this board', board.title)
    if (!title || !title.trim()) return
    tabs.value = { ...tabs.value, list: tabs.value.list.map((t) => (t.id === id ? { ...t, title: cutChars(title.trim(), 40) } : t)) }
    writeTabs(tabs.value)
  }

  return { loadBoard, openBoard, newBoard, closeTab, renameTab }
}
