// What the bots list, the library and the activity tabs show, apart from
// how they look.
import { plainText } from '../markdown'
import type { ActivityLine, Bot, BotTeam, LibraryEntry, Room } from './team'

export interface Row {
  id: string
  room: boolean
  name: string
  role: string
  faces: Bot[]
  line: string
  unread: number
  active: number
}

export interface Group {
  title: string
  rows: Row[]
}

function lastOf(team: BotTeam, id: string) {
  const list = team.msgs[id]
  return list && list.length ? list[list.length - 1] : undefined
}

function row(team: BotTeam, busy: Record<string, string>, item: Bot | Room, room: boolean): Row {
  const last = lastOf(team, item.id)
  const faces = room ? (item as Room).members.map((id) => team.bots.find((b) => b.id === id)).filter((b): b is Bot => !!b) : [item as Bot]
  const role = room ? '' : (item as Bot).role
  const fallback = room ? `${(item as Room).members.length} bots` : role || 'Say hello'
  return {
    id: item.id,
    room,
    name: item.name,
    role,
    faces: faces.slice(0, 3),
    line: busy[item.id] || (last ? plainText(last.text) : '') || fallback,
    unread: team.unread[item.id] ?? 0,
    active: last?.at ?? item.at,
  }
}

// The header's badge: every unread reply, whichever chat or room holds it.
export function totalUnread(team: BotTeam): number {
  return Object.values(team.unread).reduce((sum, n) => sum + (Number.isFinite(n) && n > 0 ? n : 0), 0)
}

const newestFirst = (a: Row, b: Row) => b.active - a.active

export function listGroups(team: BotTeam, busy: Record<string, string>, search: string): Group[] {
  const q = search.trim().toLowerCase()
  const keep = (r: Row) => {
    if (!q) return true
    const last = lastOf(team, r.id)?.text ?? ''
    return [r.name, last, r.role].some((t) => t.toLowerCase().includes(q))
  }
  const groups: Group[] = []
  const rooms = team.rooms
    .map((r) => row(team, busy, r, true))
    .filter(keep)
    .sort(newestFirst)
  if (rooms.length) groups.push({ title: 'Team rooms', rows: rooms })
  const sections = new Map<string, Row[]>()
  for (const bot of team.bots) {
    const r = row(team, busy, bot, false)
    if (!keep(r)) continue
    const title = bot.section || 'My bots'
    sections.set(title, [...(sections.get(title) ?? []), r])
  }
  const titles = [...sections.keys()].sort((a, b) => a.localeCompare(b))
  for (const title of titles) groups.push({ title, rows: (sections.get(title) as Row[]).sort(newestFirst) })
  return groups
}

export function ago(at: number, now: number): string {
  const s = Math.max(0, now - at) / 1000
  if (s < 60) return 'now'
  if (s < 3600) return `${Math.floor(s / 60)}m`
  if (s < 86400) return `${Math.floor(s / 3600)}h`
  return new Date(at).toLocaleDateString()
}

// A chat's members: the bot itself, or a room's bots.
export function chatMembers(team: BotTeam, id: string): Bot[] {
  const room = team.rooms.find((r) => r.id === id)
  const ids = room ? room.members : [id]
  return ids.map((m) => team.bots.find((b) => b.id === m)).filter((b): b is Bot => !!b)
}

export function libraryOf(team: BotTeam, id: string): (LibraryEntry & { by: Bot })[] {
  return chatMembers(team, id)
    .flatMap((by) => (team.library[by.id] ?? []).map((e) => ({ ...e, by })))
    .sort((a, b) => b.at - a.at)
}

export function activityOf(team: BotTeam, id: string): (ActivityLine & { by: Bot })[] {
  return chatMembers(team, id)
    .flatMap((by) => (team.activity[by.id] ?? []).map((e) => ({ ...e, by })))
    .sort((a, b) => b.at - a.at)
    .slice(0, 60)
}
