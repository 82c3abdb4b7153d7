// The panel's one bot team: read once when the panel starts, saved after
// changes, and its routines checked for as long as the panel is open.
import { reactive } from 'vue'
import { invokeCommand } from '../shared/bridge/bridge'
import { readJson, writeKey } from '../shared/bridge/storage'
import { createBotEngine, startRunner } from './lib/bots/engine'
import { createSaver } from './lib/bots/saver'
import { loadTeam, STORE_KEY, voiceOf, type Bot, type BotTeam } from './lib/bots/team'
import { speech, state } from './store'

export const team = reactive(loadTeam(readJson(STORE_KEY))) as BotTeam
// Which chats are busy, and with what: memory only.
export const busy = reactive<Record<string, string>>({})
// What the bots view shows, and who is talking.
export const botsView = reactive({ open: '', notice: '', speaker: '' })

const saver = createSaver(() => team, {
  write: (text) => writeKey(STORE_KEY, text),
  notice: (text) => (botsView.notice = text),
  after: (ms, cb) => setTimeout(cb, ms),
  cancel: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
})

// Bots speak through the panel's one voice in their own server voice; the
// speaker id lets the right face move its mouth.
export function sayAs(bot: Bot, text: string, opts?: { interrupt?: boolean }): void {
  botsView.speaker = bot.id
  speech.say(text, { ...opts, who: bot.id, voice: voiceOf(bot) })
}

export const bots = createBotEngine(team, busy, {
  invoke: (name, args) => invokeCommand(name, args),
  now: () => Date.now(),
  random: Math.random,
  changed: () => saver.later(),
  speak: (bot, text) => sayAs(bot, text),
  looking: () => (state.view === 'bots' ? botsView.open : ''),
})

export function startBotRunner(): () => void {
  return startRunner(bots, {
    after: (ms, cb) => setTimeout(cb, ms),
    every: (ms, cb) => setInterval(cb, ms),
    cancel: (h) => {
      clearTimeout(h as ReturnType<typeof setTimeout>)
      clearInterval(h as ReturnType<typeof setInterval>)
    },
  })
}
