// The list of boards (at most 20) and which one is open, kept in page storage.

import { readJson, writeKey } from '../../shared/bridge/storage'
import { cutChars } from '../../shared/bridge/text'

export interface BoardTab {
  id: string
  title: string
}
export interface Tabs {
  list: BoardTab[]
  cur: string
}

export const TABS_KEY = 'qev.studio.tabs'
export const MAX_BOARDS = 20
const first = (): Tabs => ({ list: [{ id: 'b1', title: 'Board 1' }], cur: 'b1' })

export function readTabs(): Tabs {
  const raw = readJson(TABS_KEY) as Partial<Tabs> | null
  const list = Array.isArray(raw?.list)
    ? raw!.list
        .filter((b) => b && typeof b.id === 'string' && typeof b.title === 'string')
        .slice(0, MAX_BOARDS)
        .map((b) => ({ id: b.id, title: cutChars(b.title, 40) }))
    : []
  if (!list.length) return first()
  const cur = list.some((b) => b.id === raw!.cur) ? (raw!.cur as string) : list[0].id
  return { list, cur }
}

export const writeTabs = (t: Tabs) => writeKey(TABS_KEY, JSON.stringify(t))

export function addBoard(t: Tabs, now = Date.now()): Tabs | null {
  if (t.list.length >= MAX_BOARDS) return null
  const id = `b${now.toString(36)}`
  const list = [...t.list, { id, title: `Board ${t.list.length + 1}` }]
  return { list, cur: id }
}

export function closeBoard(t: Tabs, id: string): Tabs {
  const list = t.list.filter((b) => b.id !== id)
  if (!list.length) return first()
  return { list, cur: t.cur === id ? list[Math.max(0, t.list.findIndex((b) => b.id === id) - 1)].id : t.cur }
}

// A board still called "Board N" takes the title of what is first shown on it.
export function autoTitle(t: Tabs, id: string, title: string): Tabs {
  const board = t.list.find((b) => b.id === id)
  if (!board || !/^Board \d+$/.test(board.title) || !title.trim()) return t
  return { ...t, list: t.list.map((b) => (b.id === id ? { ...b, title: cutChars(title.trim(), 28) } : b)) }
}
