import { reactive, watch } from 'vue'
import { invokeCommand } from '../shared/bridge/bridge'
import type { PageEvent } from '../shared/bridge/events'
import { MicRecorder } from '../shared/voice/mic'
import { pageSpeech } from '../shared/voice/speech'
import { othersSpeaking, setupVoiceEtiquette } from '../shared/voice/voiceEtiquette'
import { HandsFreeListener } from './lib/handsFree'
import { createHandsFree } from './lib/handsFreePanel'
import { Sounds } from '../shared/look/sounds'
import { readJson, readKey, storageReadable, writeKey } from '../shared/bridge/storage'
import { createChat } from './lib/chat'
import { createTalk } from './lib/talk'
import { handlePhoneEvent, startPhoneRemote } from './phone'
import { nextMessageId } from './lib/messages'
import type { FileKind } from './lib/classify'
import { createPanelState, type View } from './lib/state'
import { loadMessages, newTabId, restoreTabs, seedFor, storeMessages, storedSeed, tabToEvict, titleFor } from './lib/tabs'
import { awardXp as nextXp, isoDay, readXp } from './lib/xp'

export const state = reactive(createPanelState())
// One engine per page: lesson cards and narrated scenes speak through it too.
export const speech = pageSpeech()
// The panel waits its turn while another window speaks.
setupVoiceEtiquette(speech, 'panel', true)

const hooks = {
  focusBox: () => {},
  scrollToEnd: () => {},
}

export function setChatHooks(h: Partial<typeof hooks>): void {
  Object.assign(hooks, h)
}

export interface CreateRequest {
  kind: FileKind
  prompt: string
  autostart?: boolean
}

// `opened` counts openings so the Create view starts fresh each time.
export const pending = reactive({ create: null as null | CreateRequest, lesson: '', cert: '', opened: 0 })

export function openCreateView(request: CreateRequest | null): void {
  pending.create = request
  pending.opened += 1
  state.view = 'create'
}

const wait = (ms: number) => new Promise<void>((r) => setTimeout(r, ms))

let cheerTimer: ReturnType<typeof setTimeout> | null = null

export function awardXp(points: number): void {
  const { xp, cheer } = nextXp(readXp(readJson('qev.xp')), points, new Date())
  state.xp = xp
  writeKey('qev.xp', JSON.stringify(xp))
  if (cheer) {
    state.cheer = cheer
    if (cheerTimer) clearTimeout(cheerTimer)
    cheerTimer = setTimeout(() => (state.cheer = ''), 3200)
  }
}

export const chat = createChat(state, {
  invoke: (name, args) => invokeCommand(name, args),
  speech,
  awardXp,
  openCreate: (kind, prompt) => openCreateView({ kind, prompt, autostart: true }),
  openLesson: (topic) => openCourse(topic),
  focusBox: () => hooks.focusBox(),
  scrollToEnd: () => hooks.scrollToEnd(),
  wait,
  now: () => Date.now(),
  handsFreeGrace: () => handsFree.grace(),
})

// ---- courses ----

export function openCourse(topic: string): void {
  const t = topic.trim()
  if (!t) return
  speech.stop()
  pending.lesson = t
  state.view = 'lesson'
  awardXp(25)
}

export function openCertificate(key: string): void {
  speech.stop()
  pending.cert = key
  state.view = 'cert'
}

export function setView(view: View): void {
  state.view = view
}

export function toggleView(view: View): void {
  state.view = state.view === view ? 'home' : view
}

// ---- tabs ----

function activeTab() {
  return state.tabs.tabs.find((t) => t.id === state.tabs.active) ?? state.tabs.tabs[0]
}

export function saveTabs(): void {
  const tab = activeTab()
  if (tab) {
    tab.msgs = storeMessages(state.messages)
    tab.title = titleFor(state.messages)
  }
  writeKey('qev.tabs', JSON.stringify(state.tabs))
}

let saveTimer: ReturnType<typeof setTimeout> | null = null
watch(
  () => state.messages,
  () => {
    if (saveTimer) clearTimeout(saveTimer)
    saveTimer = setTimeout(saveTabs, 600)
  },
  { deep: true },
)

export function restoreTabsFromStorage(): void {
  state.tabs = restoreTabs(readJson('qev.tabs'))
  state.messages = loadMessages(activeTab().msgs)
}

export function activeSeed(): [string, string][] {
  return seedFor(state.messages)
}

function activate(id: string): void {
  speech.stop()
  state.step = null
  state.liveId = null
  state.tabs.active = id
  const tab = activeTab()
  state.messages = loadMessages(tab.msgs)
  invokeCommand('switch_tab', { id, seed: storedSeed(tab.msgs) }).catch(() => undefined)
  hooks.scrollToEnd()
  saveTabs()
}

export function switchTab(id: string): void {
  if (state.busy || id === state.tabs.active || !state.tabs.tabs.some((t) => t.id === id)) return
  saveTabs()
  activate(id)
}

export function newTab(): void {
  if (state.busy) return
  const evict = tabToEvict(state.tabs)
  if (evict) closeTab(evict)
  let ms = Date.now()
  while (state.tabs.tabs.some((t) => t.id === newTabId(ms))) ms += 1
  const id = newTabId(ms)
  state.tabs.tabs.push({ id, title: 'New chat', msgs: [] })
  switchTab(id)
}

export function closeTab(id: string): void {
  if (id === state.tabs.active && state.busy) return
  invokeCommand('close_tab', { id }).catch(() => undefined)
  const tabs = state.tabs.tabs
  const at = tabs.findIndex((t) => t.id === id)
  if (at < 0) return
  if (tabs.length === 1) {
    state.messages.splice(0)
    saveTabs()
    return
  }
  const wasActive = id === state.tabs.active
  tabs.splice(at, 1)
  if (wasActive) activate(tabs[Math.max(0, at - 1)].id)
  else saveTabs()
}

// ---- start-up ----

export async function startPanel(): Promise<void> {
  const started = performance.now()
  const bar = setInterval(() => {
    state.splash.progress = Math.min(0.95, (performance.now() - started) / 600)
  }, 30)
  state.xp = readXp(readJson('qev.xp'))
  restoreTabsFromStorage()
  startPhoneRemote(talk)
  for (let i = 0; i < 20; i++) {
    try {
      state.cfg = (await invokeCommand<Record<string, unknown>>('get_config')) ?? state.cfg
      break
    } catch {
      if (i < 19) await wait(100)
    }
  }
  speech.on = state.cfg.speak !== false
  speech.pref = typeof state.cfg.voice === 'string' ? state.cfg.voice : ''
  state.splash.text = 'Connecting to KARV…'
  await invokeCommand('switch_tab', { id: state.tabs.active, seed: activeSeed() }).catch(() => undefined)
  const left = 600 - (performance.now() - started)
  if (left > 0) await wait(left)
  clearInterval(bar)
  state.splash.progress = 1
  state.splash.text = 'Ready'
  await wait(150)
  setView(state.cfg.introSeen === true ? 'home' : 'intro')
  setTimeout(() => void dailyCard(), 3000)
}

async function dailyCard(): Promise<void> {
  if (state.cfg.daily !== true) return
  const now = new Date()
  try {
    const card = (await invokeCommand('daily_card', { today: isoDay(now), hour: now.getHours() })) as Record<string, unknown> | null
    if (card && typeof card.title === 'string' && card.title) {
      chat.push({
        id: nextMessageId(),
        role: 'daily',
        text: card.title,
        items: Array.isArray(card.items) ? card.items.filter((x): x is string => typeof x === 'string') : [],
        ask: typeof card.ask === 'string' ? card.ask : '',
        why: typeof card.why === 'string' ? card.why : '',
      })
    }
  } catch {
    return
  }
}

export async function finishIntro(): Promise<void> {
  speech.stop()
  try {
    state.cfg = ((await invokeCommand('set_prefs', { prefs: { introSeen: true } })) as Record<string, unknown>) ?? state.cfg
  } catch {
    // Home still opens; the intro simply plays again next time.
  }
  setView('home')
}

export async function setPrefs(prefs: Record<string, unknown>): Promise<void> {
  try {
    const cfg = await invokeCommand<Record<string, unknown>>('set_prefs', { prefs })
    if (cfg && typeof cfg === 'object') state.cfg = cfg
  } catch {
    return
  }
}

// ---- tour ----

let tourTimer: ReturnType<typeof setTimeout> | null = null

function tourSeen(): boolean {
  return !storageReadable() || readKey('qev.tourSeen') === '1'
}

export function scheduleTour(delay: number, force = false): void {
  if (tourTimer) clearTimeout(tourTimer)
  if (!force && tourSeen()) return
  tourTimer = setTimeout(() => {
    if (state.view === 'home') state.showTour = true
  }, delay)
}

export function finishTour(): void {
  writeKey('qev.tourSeen', '1')
  state.showTour = false
}

watch(
  () => state.view,
  (view, before) => {
    if (view === 'home' && before !== 'home') scheduleTour(400)
    if (view === 'intro') Sounds.play('chime')
  },
)

// ---- voice capture ----

export const mic = new MicRecorder()

export const talk = createTalk({
  state,
  recorder: mic,
  speech,
  invoke: (name, args) => invokeCommand(name, args ?? {}),
  stopAnswer: () => chat.stopAnswer(),
  sendQuestion: (text) => chat.sendQuestion(text),
  note: (text) => chat.push({ id: nextMessageId(), role: 'note', text }),
  error: (text) => chat.push({ id: nextMessageId(), role: 'error', text }),
  frame: (cb) => void requestAnimationFrame(cb),
})

// ---- hands-free listening ----

export const handsFree = createHandsFree({
  state,
  speech,
  othersSpeaking,
  makeListener: (hooks) => new HandsFreeListener(hooks),
  invoke: (name, args) => invokeCommand(name, args),
  sendQuestion: (text) => chat.sendQuestion(text),
  stopAnswer: () => chat.stopAnswer(),
  setPrefs: (prefs) => setPrefs(prefs),
  error: (text) => chat.push({ id: nextMessageId(), role: 'error', text }),
  now: () => Date.now(),
})

watch(
  () => state.cfg.handsFree === true,
  () => void handsFree.follow(),
)
// The level moves only while the listener is on: copied every 80 ms then,
// and once more when it stops, so that a page at rest has no timer here.
let levelTimer: ReturnType<typeof setInterval> | undefined
watch(
  () => state.handsFree.on,
  (on) => {
    clearInterval(levelTimer)
    levelTimer = on ? setInterval(() => handsFree.copyLevel(), 80) : undefined
    if (!on) handsFree.copyLevel()
  },
  { immediate: true },
)

export function toggleVoice(): void {
  talk.toggle()
}

export function handleVoiceEvent(e: PageEvent): void {
  talk.handleEvent(e)
  handlePhoneEvent(e)
  if (e.type === 'handmouse') state.hands = e.on === true
}
