// What a bot is told before each turn, and what is read back out of its
// answer: the end-of-reply action tag and the @mentions of teammates.
import type { Bot, BotMsg, BotTeam, Room } from './team'

export const HISTORY_TURNS = 24

export function systemText(bot: Bot, team: BotTeam, room?: Room): string {
  const lines = [
    `You are ${bot.name}${bot.role ? `, the user's ${bot.role}` : ''}, one of the user's QevBots inside Mentovo (an AI teacher app).`,
  ]
  if (bot.job) lines.push(`Your job: ${bot.job}`)
  if (room) {
    const members = room.members
      .map((id) => team.bots.find((b) => b.id === id))
      .filter((b): b is Bot => !!b)
      .map((b) => `@${b.name} (${b.role || 'helper'})`)
      .join(', ')
    const lead = room.lead === bot.id ? 'You are the LEAD: when the team has answered, give the user one short combined summary.' : ''
    lines.push(
      `You are in the team room "${room.name}" with: ${members}. ${lead} To ask a teammate, write @Name in your reply. Only @mention when it really helps; never thank or @mention just to be polite.`,
    )
  }
  lines.push("Reply like a capable colleague: short, warm, concrete, in the user's language. Use markdown when it helps.")
  lines.push(
    'You can have Mentovo make a real file for the user: end your reply with ONE line [[make:KIND: what to make, with all the details]] where KIND is pdf-report, pdf-worksheet, pdf-notes, pptx, docx, xlsx or image. For web research with sources end with [[research: the question]]. Use these only when the user wants a file or fresh facts.',
  )
  lines.push(
    'You cannot click, open apps, log in, send, post or pay by yourself. If the user wants that done on the screen, tell them to use "Do it" in the Mentovo chat. Never ask for passwords or codes. No income promises.',
  )
  return lines.filter((l) => l).join('\n')
}

export interface HistoryEntry {
  who: string
  mine: boolean
  text: string
}

export function historyFor(bot: Bot, chat: BotMsg[], team: BotTeam): HistoryEntry[] {
  return chat.slice(-HISTORY_TURNS).map((m) => {
    const sender = m.note ? undefined : team.bots.find((b) => b.id === m.from)
    const who = m.from === 'user' ? 'user' : (sender?.name ?? 'bot')
    return { who, mine: m.from === bot.id, text: m.text }
  })
}

export interface ActionTag {
  action: 'make' | 'research'
  kind: string
  text: string
}

// The body starts at its first visible character, so blanks never count
// towards its 3 characters.
const TAG = /\[\[(make|research)(?::([A-Za-z-]+))?:\s*([^\]\s][^\]]{2,1499})\]\]\s*$/iu

// Only a tag that ends the answer counts; anything after it but white space
// makes it ordinary text.
export function cutActionTag(answer: string): { text: string; tag: ActionTag | null } {
  const m = TAG.exec(answer)
  if (!m) return { text: answer.trim(), tag: null }
  return {
    text: answer.slice(0, m.index).trim(),
    tag: { action: m[1].toLowerCase() as ActionTag['action'], kind: (m[2] ?? '').toLowerCase(), text: m[3] },
  }
}

const escapeRe = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')

function mentionAt(text: string, name: string): number {
  if (!name) return -1
  const m = new RegExp(`@${escapeRe(name)}(?![\\p{L}\\p{N}_])`, 'iu').exec(text)
  return m ? m.index : -1
}

// The members a text @mentions: in member order, or in the order they are
// first mentioned.
export function mentioned(text: string, members: Bot[], order: 'members' | 'text'): string[] {
  const hits = members.map((b) => ({ id: b.id, at: mentionAt(text, b.name) })).filter((h) => h.at >= 0)
  if (order === 'text') hits.sort((a, b) => a.at - b.at)
  return hits.map((h) => h.id)
}
