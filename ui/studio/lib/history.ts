// Undo and redo over whole boards. A snapshot is the list of item objects
// as they were; items are never changed in place (a change makes a new
// object), so snapshots share every item that did not change.

import type { Item } from './items'

export const UNDO_LIMIT = 80

export interface History {
  undo: Item[][]
  redo: Item[][]
}

export const newHistory = (): History => ({ undo: [], redo: [] })

// Call before a change with the items as they are.
export function remember(h: History, items: Item[]): void {
  h.undo.push(items.slice())
  if (h.undo.length > UNDO_LIMIT) h.undo.shift()
  h.redo = []
}

export function undo(h: History, items: Item[]): Item[] | null {
  const prev = h.undo.pop()
  if (!prev) return null
  h.redo.push(items.slice())
  return prev
}

export function redo(h: History, items: Item[]): Item[] | null {
  const next = h.redo.pop()
  if (!next) return null
  h.undo.push(items.slice())
  return next
}
