// The bot team's data: bots, rooms, chats, libraries, activity and routines,
// kept as one JSON object in page storage.
import { CONTROL_CHARS, cutChars } from '../../../shared/bridge/text'

export const STORE_KEY = 'qev.bots.v1'
export const MAX_CHAT = 200
export const MAX_ACTIVITY = 100

export const SHAPES = ['blob', 'cloud', 'square', 'star', 'flower', 'drop', 'tri', 'pill', 'hex'] as const
export type BotShape = (typeof SHAPES)[number]
export const COLORS = [
  '#F4F6FF',
  '#9C6B3F',
  '#FF4D5E',
  '#FF7A1A',
  '#FFB020',
  '#22C55E',
  '#14B8A6',
  '#3B82F6',
  '#8B5CF6',
  '#EC4899',
  '#8A8F9C',
]
export const VOICES: [string, string][] = [
  ['Thalia', 'Bright · female'],
  ['Helena', 'Warm · female'],
  ['Andromeda', 'Smooth · female'],
  ['Luna', 'Friendly · female'],
  ['Apollo', 'Confident · male'],
  ['Arcas', 'Natural · male'],
  ['Orion', 'Calm · male'],
  ['Zeus', 'Deep · male'],
]

export interface Bot {
  id: string
  name: string
  role: string
  job: string
  shape: BotShape
  color: string
  section: string
  voice: string
  talk: boolean
  at: number
}

export interface Room {
  id: string
  name: string
  members: string[]
  lead: string
  at: number
}

export interface BotMsg {
  id: string
  at: number
  from: string
  text: string
  note?: boolean
  routine?: string
}

export interface LibraryEntry {
  title: string
  kind: string
  path: string
  at: number
}

export interface ActivityLine {
  at: number
  text: string
}

export type Every = 'daily' | 'weekdays' | 'weekly' | 'hourly' | 'once'

export interface Routine {
  id: string
  bot: string
  title: string
  task: string
  every: Every
  time: string
  day: number
  date: string
  on: boolean
  at: number
  last: number | null
  runs: number
  next: number | null
}

export interface BotTeam {
  bots: Bot[]
  rooms: Room[]
  msgs: Record<string, BotMsg[]>
  library: Record<string, LibraryEntry[]>
  activity: Record<string, ActivityLine[]>
  unread: Record<string, number>
  sections: unknown[]
  routines: Routine[]
}

export const ROLES: { id: string; name: string; role: string; job: string }[] = [
  {
    id: 'tutor',
    name: 'Tutor',
    role: 'Personal tutor',
    job: 'Teach me any subject step by step at my level, check that I understood with short questions, and suggest what to learn next.',
  },
  {
    id: 'study',
    name: 'Buddy',
    role: 'Study buddy',
    job: 'Keep me on track with my studies: make study plans, quiz me with flashcards, remind me of what is due, cheer me on.',
  },
  {
    id: 'social',
    name: 'Social',
    role: 'Social media manager',
    job: 'Write posts, captions, hooks and a weekly content calendar for my brand on TikTok, Instagram, Facebook and Threads.',
  },
  {
    id: 'ads',
    name: 'Ads',
    role: 'Ads analyst',
    job: 'Plan ad campaigns, write ad copy variants, and explain my ad results in plain words with what to change next. You cannot open my ad accounts yourself.',
  },
  { id: 'mail', name: 'Mail', role: 'Email writer', job: 'Draft clear, friendly emails and follow-ups for me to send myself.' },
  {
    id: 'scout',
    name: 'Scout',
    role: 'Researcher',
    job: 'Research topics, markets and competitors, with sources, and give me short, useful summaries.',
  },
  {
    id: 'sales',
    name: 'Closer',
    role: 'Sales follow-up',
    job: 'Write sales messages, follow-ups and replies to customer questions; keep track of leads I tell you about.',
  },
  {
    id: 'money',
    name: 'Ledger',
    role: 'Accounts helper',
    job: 'Make quotations, invoices and simple expense or cash-flow sheets. Always say it is not tax advice.',
  },
  { id: 'coder', name: 'Dev', role: 'Coder', job: 'Explain and write small programs and scripts, step by step, and help me fix errors.' },
]

export function emptyTeam(): BotTeam {
  return { bots: [], rooms: [], msgs: {}, library: {}, activity: {}, unread: {}, sections: [], routines: [] }
}

export function uid(now: number, random: () => number): string {
  let tail = ''
  for (let i = 0; i < 4; i++) tail += Math.floor(random() * 36).toString(36)
  return now.toString(36) + tail
}

// Control characters become blanks so pasted text cannot break a line apart.
export function cleanField(value: unknown, max: number): string {
  const text = typeof value === 'string' ? value : ''
  return cutChars(text.replace(CONTROL_CHARS, ' ').trim(), max)
}

export const pickShape = (s: unknown): BotShape => ((SHAPES as readonly unknown[]).includes(s) ? (s as BotShape) : 'blob')
export const pickColor = (c: unknown): string => (typeof c === 'string' && COLORS.includes(c) ? c : '#FF7A1A')
export const pickVoice = (v: unknown): string => (VOICES.some(([n]) => n === v) ? (v as string) : '')

export function voiceOf(bot: Pick<Bot, 'id' | 'voice'>): string {
  if (bot.voice) return bot.voice
  let sum = 0
  for (let i = 0; i < bot.id.length; i++) sum += bot.id.charCodeAt(i)
  return VOICES[sum % VOICES.length][0]
}

// A stored object counts only when it has a bots list; what it holds is laid
// over the empty store, each member only when it has the right form, so a
// damaged member never breaks the view.
export function loadTeam(raw: unknown): BotTeam {
  const team = emptyTeam()
  if (!raw || typeof raw !== 'object' || !Array.isArray((raw as BotTeam).bots)) return team
  const stored = raw as Record<string, unknown>
  for (const key of Object.keys(team) as (keyof BotTeam)[]) {
    const value = stored[key]
    const list = Array.isArray(team[key])
    if (list ? Array.isArray(value) : !!value && typeof value === 'object' && !Array.isArray(value))
      (team as unknown as Record<string, unknown>)[key] = value
  }
  return team
}

export interface StoreLimits {
  chat: number
  activity: number
}

export function storedTeam(team: BotTeam, limits: StoreLimits = { chat: MAX_CHAT, activity: MAX_ACTIVITY }): string {
  const msgs: Record<string, BotMsg[]> = {}
  for (const [k, list] of Object.entries(team.msgs)) msgs[k] = list.slice(-limits.chat)
  const activity: Record<string, ActivityLine[]> = {}
  for (const [k, list] of Object.entries(team.activity)) activity[k] = list.slice(0, limits.activity)
  return JSON.stringify({ ...team, msgs, activity })
}

export function chatOf(team: BotTeam, id: string): BotMsg[] {
  return (team.msgs[id] ??= [])
}

export function addActivity(team: BotTeam, botId: string, text: string, at: number): void {
  const list = (team.activity[botId] ??= [])
  list.unshift({ at, text: cutChars(text, 200) })
  list.splice(MAX_ACTIVITY)
}

export function removeBot(team: BotTeam, id: string): void {
  team.bots = team.bots.filter((b) => b.id !== id)
  for (const room of team.rooms) {
    room.members = room.members.filter((m) => m !== id)
    if (room.lead === id) room.lead = room.members[0] ?? ''
  }
  team.routines = team.routines.filter((r) => r.bot !== id)
  delete team.msgs[id]
  delete team.library[id]
  delete team.activity[id]
  delete team.unread[id]
}

export function removeRoom(team: BotTeam, id: string): void {
  team.rooms = team.rooms.filter((r) => r.id !== id)
  delete team.msgs[id]
  delete team.unread[id]
}

export const botById = (team: BotTeam, id: string): Bot | undefined => team.bots.find((b) => b.id === id)
export const roomById = (team: BotTeam, id: string): Room | undefined => team.rooms.find((r) => r.id === id)
