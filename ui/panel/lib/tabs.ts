import type { Mode } from './classify'
import { cutChars } from '../../shared/bridge/text'
import { type ChatMessage, type Source, nextMessageId, qevMessage } from './messages'

export const MAX_TABS = 8
const MAX_STORED = 80
const ID_RULE = /^[A-Za-z0-9-]{1,40}$/
const STORED_ROLES = ['user', 'qev', 'note', 'step', 'error'] as const
const MODES: Mode[] = ['teach', 'draw', 'think', 'research', 'code', 'do']

type StoredRole = (typeof STORED_ROLES)[number]

export interface StoredMsg {
  role: StoredRole
  text: string
  n?: number
  total?: number
  sources?: Source[]
  topic?: string
  mode?: Mode
}

export interface Tab {
  id: string
  title: string
  msgs: StoredMsg[]
}

export interface TabsRecord {
  tabs: Tab[]
  active: string
}

export function freshTabs(): TabsRecord {
  return { tabs: [{ id: 't1', title: 'New chat', msgs: [] }], active: 't1' }
}

export function newTabId(nowMs: number): string {
  return 't' + nowMs.toString(36)
}

export function restoreTabs(raw: unknown): TabsRecord {
  const rec = raw && typeof raw === 'object' ? (raw as Record<string, unknown>) : {}
  const list = Array.isArray(rec.tabs) ? rec.tabs : []
  const tabs: Tab[] = list
    .filter(
      (t): t is Record<string, unknown> => !!t && typeof t === 'object' && typeof (t as Tab).id === 'string' && ID_RULE.test((t as Tab).id),
    )
    .slice(0, MAX_TABS)
    .map((t) => ({
      id: t.id as string,
      title: typeof t.title === 'string' && t.title ? cutChars(t.title, 40) : 'New chat',
      msgs: Array.isArray(t.msgs) ? (t.msgs as StoredMsg[]) : [],
    }))
  if (tabs.length === 0) return freshTabs()
  let active = typeof rec.active === 'string' ? rec.active : tabs[0].id
  if (!tabs.some((t) => t.id === active)) active = tabs[0].id
  return { tabs, active }
}

export function loadMessages(msgs: unknown[]): ChatMessage[] {
  const out: ChatMessage[] = []
  for (const m of msgs) {
    if (!m || typeof m !== 'object') continue
    const s = m as Record<string, unknown>
    if (!STORED_ROLES.includes(s.role as StoredRole) || typeof s.text !== 'string') continue
    const text = s.text
    switch (s.role as StoredRole) {
      case 'user':
        out.push({ id: nextMessageId(), role: 'user', text, mode: MODES.includes(s.mode as Mode) ? (s.mode as Mode) : 'teach', files: [] })
        break
      case 'qev': {
        const q = qevMessage(text)
        q.sources = Array.isArray(s.sources)
          ? (s.sources as Source[]).filter((x) => x && typeof x.url === 'string' && x.url.startsWith('https://'))
          : []
        q.topic = typeof s.topic === 'string' ? s.topic : ''
        out.push(q)
        break
      }
      case 'step':
        out.push({ id: nextMessageId(), role: 'step', text, n: Number(s.n) || 1, total: Number(s.total) || 1, offerDo: '' })
        break
      case 'note':
      case 'error':
        out.push({ id: nextMessageId(), role: s.role as 'note' | 'error', text })
        break
    }
  }
  return out.slice(-MAX_STORED)
}

export function storeMessages(messages: ChatMessage[]): StoredMsg[] {
  const kept = messages.filter((m) => (STORED_ROLES as readonly string[]).includes(m.role)).slice(-MAX_STORED)
  return kept.map((m): StoredMsg => {
    const base: StoredMsg = { role: m.role as StoredRole, text: (m as { text: string }).text }
    if (m.role === 'step') Object.assign(base, { n: m.n, total: m.total })
    if (m.role === 'qev') Object.assign(base, { sources: m.sources, topic: m.topic })
    if (m.role === 'user') base.mode = MODES.includes(m.mode) ? m.mode : 'teach'
    return base
  })
}

export function titleFor(messages: ChatMessage[]): string {
  const first = messages.find((m) => m.role === 'user')
  return first ? cutChars(first.text, 28) : 'New chat'
}

export function seedFor(messages: ChatMessage[]): [string, string][] {
  const seed: [string, string][] = []
  for (let i = 0; i + 1 < messages.length; i++) {
    const q = messages[i]
    const a = messages[i + 1]
    if (q.role === 'user' && a.role === 'qev') seed.push([cutChars(q.text, 200), cutChars(a.text, 300)])
  }
  return seed
}

export function storedSeed(msgs: StoredMsg[]): [string, string][] {
  return seedFor(loadMessages(msgs))
}

// With every slot taken, the oldest tab the user is not looking at makes room.
export function tabToEvict(rec: TabsRecord): string | null {
  if (rec.tabs.length < MAX_TABS) return null
  return rec.tabs.find((t) => t.id !== rec.active)?.id ?? null
}
