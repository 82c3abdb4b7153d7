// A bot team at work: turns, actions, rooms that hand questions along by
// @mention, and the routines with their runner. Which chats are busy lives
// only here, in memory.
import { CONTROL_CHARS, cutChars } from '../../../shared/bridge/text'
import { buildCreationFile, bytesToBase64 } from '../creation/build'
import { checkCreation } from '../creation/clean'
import { creationKinds, isCreationKind } from '../creation/kinds'
import { fileNameFromTitle } from '../creation/names'
import { nextRun, pickDate, pickDay, pickEvery, pickTime, scheduleText, type Schedule } from './schedule'
import {
  addActivity,
  botById,
  chatOf,
  cleanField,
  pickColor,
  pickShape,
  pickVoice,
  removeBot,
  removeRoom,
  roomById,
  uid,
  type Bot,
  type BotMsg,
  type BotTeam,
  type Room,
  type Routine,
} from './team'
import { cutActionTag, historyFor, mentioned, systemText, type ActionTag } from './words'

export const MAX_ROOM_TURNS = 5
export const LATE_LIMIT = 12 * 3_600_000
export const MAX_MESSAGE = 8000

export interface EngineDeps {
  invoke: (name: string, args?: Record<string, unknown>) => Promise<unknown>
  now: () => number
  random: () => number
  changed: () => void
  speak: (bot: Bot, text: string) => void
  // The chat the user is looking at, if any.
  looking: () => string
}

const failure = (e: unknown) => (e instanceof Error ? e.message : typeof e === 'string' ? e : '') || 'Something went wrong.'
const str = (v: unknown) => (typeof v === 'string' ? v : '')

export function sourceLines(sources: unknown): string {
  if (!Array.isArray(sources)) return ''
  return sources
    .filter((s): s is Record<string, unknown> => typeof s === 'object' && s !== null && typeof s.url === 'string' && !!s.url)
    .slice(0, 4)
    .map((s) => `- [${str(s.title) || str(s.url)}](${str(s.url)})`)
    .join('\n')
}

export interface BotForm {
  name: string
  role: string
  job: string
  shape: string
  color: string
  section: string
  voice: string
  talk: boolean
}

export interface RoutineForm {
  bot: string
  title: string
  task: string
  every: string
  time: string
  day: number
  date: string
}

export function createBotEngine(team: BotTeam, busy: Record<string, string>, deps: EngineDeps) {
  const newId = (prefix: string) => prefix + uid(deps.now(), deps.random)

  // A bot or room removed while it was answering keeps nothing.
  const exists = (id: string) => !!botById(team, id) || !!roomById(team, id)

  function add(chat: string, msg: Omit<BotMsg, 'id' | 'at'>): void {
    if (!exists(chat)) return
    chatOf(team, chat).push({ id: newId('m'), at: deps.now(), ...msg })
    deps.changed()
  }

  function activity(bot: string, text: string): void {
    if (!exists(bot)) return
    addActivity(team, bot, text, deps.now())
    deps.changed()
  }

  async function research(bot: Bot, text: string): Promise<string> {
    const reply = ((await deps.invoke('helper_run', { kind: 'research', prompt: text })) ?? {}) as Record<string, unknown>
    activity(bot.id, `Researched: ${cutChars(text, 80)}`)
    const sources = sourceLines(reply.sources)
    const answer = str(reply.text).trim()
    return sources ? `${answer}\n\nSources:\n${sources}` : answer
  }

  function addToLibrary(bot: Bot, title: string, kind: string, path: string): void {
    if (!exists(bot.id)) return
    ;(team.library[bot.id] ??= []).unshift({ title, kind, path, at: deps.now() })
  }

  async function picture(bot: Bot, text: string): Promise<string> {
    const reply = ((await deps.invoke('create_media', { kind: 'image', prompt: text })) ?? {}) as Record<string, unknown>
    const image = str(reply.image)
    if (!image.startsWith('data:image/jpeg;base64,')) throw new Error('Nothing came back. Try again.')
    const path = String(await deps.invoke('create_save_media', { name: fileNameFromTitle(cutChars(text, 50)), image, video: null }))
    addToLibrary(bot, cutChars(text, 80), 'image', path)
    activity(bot.id, 'Made a picture')
    return '🖼️ Picture saved in Documents › Mentovo Creations.'
  }

  async function document(bot: Bot, wanted: string, text: string): Promise<string> {
    const kind = isCreationKind(wanted) ? wanted : 'pdf-report'
    const reply = await deps.invoke('create_content', { kind, prompt: text })
    const checked = checkCreation(kind, reply)
    if (!checked.ok) throw new Error(checked.error)
    const title = (checked.data as { title: string }).title
    const file = await buildCreationFile(kind, checked.data)
    const path = String(
      await deps.invoke('create_save', { name: fileNameFromTitle(title), ext: file.ext, data: bytesToBase64(file.bytes) }),
    )
    addToLibrary(bot, title, kind, path)
    activity(bot.id, `Made “${title}” (${creationKinds[kind].label})`)
    return `📄 “${title}” saved in Documents › Mentovo Creations (and in my Library).`
  }

  function runAction(bot: Bot, tag: ActionTag): Promise<string> {
    if (tag.action === 'research') return research(bot, tag.text)
    if (tag.kind === 'image') return picture(bot, tag.text)
    return document(bot, tag.kind, tag.text)
  }

  // One answer of `bot` in `chat`; returns what it said (without the tag).
  async function turn(bot: Bot, chat: string, room?: Room): Promise<string> {
    busy[chat] = `${bot.name} is typing…`
    try {
      const history = historyFor(bot, chatOf(team, chat), team)
      const reply = ((await deps.invoke('bot_reply', { system: systemText(bot, team, room), history })) ?? {}) as Record<string, unknown>
      const { text, tag } = cutActionTag(str(reply.text).trim())
      if (text) {
        add(chat, { from: bot.id, text })
        if (bot.talk) deps.speak(bot, text)
      }
      if (tag) {
        busy[chat] = tag.action === 'research' ? `${bot.name} is researching…` : `${bot.name} is making the file…`
        let note: string
        try {
          note = await runAction(bot, tag)
        } catch (e) {
          note = `I couldn't finish that: ${failure(e)}`
        }
        add(chat, { from: bot.id, text: note, note: true })
      }
      activity(bot.id, room ? `Answered in ${room.name}` : 'Answered you')
      if (deps.looking() !== chat && exists(chat)) team.unread[chat] = (team.unread[chat] ?? 0) + 1
      return text
    } finally {
      delete busy[chat]
      deps.changed()
    }
  }

  async function roomTurns(room: Room, text: string): Promise<void> {
    const members = () => room.members.map((id) => botById(team, id)).filter((b): b is Bot => !!b)
    const first = mentioned(text, members(), 'members')
    const queue = first.length ? first : [room.lead]
    const answered: string[] = []
    while (queue.length && answered.length < MAX_ROOM_TURNS) {
      const bot = botById(team, queue.shift() as string)
      if (!bot || answered.includes(bot.id)) continue
      const said = await turn(bot, room.id, room)
      answered.push(bot.id)
      for (const id of mentioned(said, members(), 'text')) if (!answered.includes(id) && !queue.includes(id)) queue.push(id)
    }
    const lead = botById(team, room.lead)
    if (answered.length > 1 && lead) {
      add(room.id, { from: 'sys', text: `${lead.name} is summing up…`, note: true })
      await turn(lead, room.id, room)
    }
  }

  async function send(chat: string, raw: string): Promise<void> {
    const text = cutChars(String(raw).replace(CONTROL_CHARS, ' ').trim(), MAX_MESSAGE)
    if (!text || busy[chat]) return
    const bot = botById(team, chat)
    const room = roomById(team, chat)
    if (!bot && !room) return
    add(chat, { from: 'user', text })
    try {
      if (bot) await turn(bot, chat)
      else if (room) await roomTurns(room, text)
    } catch (e) {
      add(chat, { from: 'sys', text: failure(e), note: true })
    }
  }

  function createBot(form: BotForm): Bot | string {
    const name = cleanField(form.name, 40)
    if (!name) return 'Give your bot a name.'
    const bot: Bot = {
      id: newId('b'),
      name,
      role: cleanField(form.role, 60),
      job: cleanField(form.job, 2000),
      shape: pickShape(form.shape),
      color: pickColor(form.color),
      section: cleanField(form.section, 40),
      voice: pickVoice(form.voice),
      talk: form.talk === true,
      at: deps.now(),
    }
    team.bots.push(bot)
    activity(bot.id, 'Joined your team')
    return bot
  }

  function createRoom(rawName: string, members: string[], lead: string): Room | string {
    const name = cleanField(rawName, 40)
    const ids = members.filter((id, i) => botById(team, id) && members.indexOf(id) === i)
    if (!name || ids.length < 2) return 'Name the room and pick at least 2 bots.'
    const room: Room = { id: newId('r'), name, members: ids, lead: ids.includes(lead) ? lead : ids[0], at: deps.now() }
    team.rooms.push(room)
    deps.changed()
    return room
  }

  function addRoutine(form: RoutineForm): Routine | string {
    if (!botById(team, form.bot)) return 'Pick a bot.'
    const task = cleanField(form.task, 1500)
    if (task.length < 3) return 'Tell the bot what to do.'
    const s: Schedule = { every: pickEvery(form.every), time: pickTime(form.time), day: pickDay(form.day), date: pickDate(form.date) }
    const next = nextRun(s, deps.now())
    if (next === null) return 'That time has already passed. Pick a later one.'
    const routine: Routine = {
      id: newId('t'),
      bot: form.bot,
      title: cleanField(form.title, 60) || cutChars(task, 40),
      task,
      ...s,
      on: true,
      at: deps.now(),
      last: null,
      runs: 0,
      next,
    }
    team.routines.push(routine)
    activity(form.bot, `New routine: ${routine.title} (${scheduleText(routine)})`)
    return routine
  }

  async function runRoutine(r: Routine): Promise<void> {
    const bot = botById(team, r.bot)
    if (!bot || busy[bot.id]) return
    const now = deps.now()
    r.last = now
    r.runs += 1
    r.next = r.every === 'once' ? null : nextRun(r, now + 1000)
    if (r.next === null) r.on = false
    add(bot.id, { from: 'user', text: r.task, routine: r.title })
    activity(bot.id, `Ran routine: ${r.title}`)
    try {
      await turn(bot, bot.id)
    } catch (e) {
      add(bot.id, { from: bot.id, text: `I couldn't do “${r.title}”: ${failure(e)}`, note: true })
    }
  }

  function skipLate(r: Routine, now: number): void {
    r.next = nextRun(r, now)
    if (r.next === null) r.on = false
    activity(r.bot, `Skipped “${r.title}” (Mentovo was closed)`)
  }

  // One look at every routine. It is synchronous, so two checks never
  // overlap; runs are started, not awaited, and a busy bot simply waits for a
  // later check.
  function check(): void {
    const now = deps.now()
    for (const r of [...team.routines]) {
      if (!r.on || r.next === null || r.next > now) continue
      if (now - r.next > LATE_LIMIT) skipLate(r, now)
      else void runRoutine(r)
    }
  }

  return {
    send,
    turn,
    createBot,
    createRoom,
    addRoutine,
    runRoutine,
    check,
    setBotTalk(bot: Bot, on: boolean): void {
      bot.talk = on
      deps.changed()
    },
    setBotVoice(bot: Bot, voice: string): void {
      bot.voice = voice
      deps.changed()
    },
    setRoutineOn(r: Routine, on: boolean): void {
      r.on = on
      if (on) {
        r.next = nextRun(r, deps.now())
        if (r.next === null) r.on = false
      }
      deps.changed()
    },
    removeRoutine(id: string): void {
      team.routines = team.routines.filter((r) => r.id !== id)
      deps.changed()
    },
    removeBot(id: string): void {
      removeBot(team, id)
      delete busy[id]
      deps.changed()
    },
    removeRoom(id: string): void {
      removeRoom(team, id)
      deps.changed()
    },
    markRead(chat: string): void {
      if (team.unread[chat]) {
        delete team.unread[chat]
        deps.changed()
      }
    },
  }
}

export type BotEngine = ReturnType<typeof createBotEngine>

export interface RunnerTimers {
  after: (ms: number, cb: () => void) => unknown
  every: (ms: number, cb: () => void) => unknown
  cancel: (handle: unknown) => void
}

// The runner checks 4 s after the panel starts and then every 30 s.
export function startRunner(engine: Pick<BotEngine, 'check'>, timers: RunnerTimers): () => void {
  let repeat: unknown = null
  const first = timers.after(4000, () => {
    engine.check()
    repeat = timers.every(30_000, () => engine.check())
  })
  return () => {
    timers.cancel(first)
    if (repeat !== null) timers.cancel(repeat)
  }
}
