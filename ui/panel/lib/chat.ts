import { cancelOpenConfirms, confirmArgs } from './agent'
import { classifyQuestion, isFileKind, qualifiesForDoOffer, type AskedQuestion, type FileKind, type Mode } from './classify'
import { MAX_MESSAGES, nextMessageId, qevMessage, type ChatMessage, type QevMessage, type Source } from './messages'
import { modeInfo } from './modes'
import { panelBusy, type PanelState } from './state'
import {
  dispatchEvent,
  readEvent,
  type AgentEvent,
  type EventHandlers,
  type EventOf,
  type PageEventType,
  type SceneEvent,
} from '../../shared/bridge/events'
import type { SpeechVoice } from '../../shared/voice/speech'

export interface ChatDeps {
  invoke: (name: string, args?: Record<string, unknown>) => Promise<unknown>
  speech: SpeechVoice
  awardXp: (points: number) => void
  openCreate: (kind: FileKind, prompt: string) => void
  openLesson: (topic: string) => void
  focusBox: () => void
  scrollToEnd: () => void
  wait: (ms: number) => Promise<void>
  now: () => number
  handsFreeGrace: () => void
}

const STALE_TYPES = new Set<PageEventType>(['say_delta', 'say_done', 'step', 'note', 'topic', 'scene', 'done', 'status', 'sources', 'code'])
const BREAK_WINDOW_MS = 50 * 60_000
const BREAK_NOTE =
  "You've been at this for a good while. A five-minute break (a walk, some water) often brings the idea you were pushing for. I'll be here."

const str = (v: unknown): string => (typeof v === 'string' ? v : '')

export function keepSources(raw: unknown): Source[] {
  if (!Array.isArray(raw)) return []
  return raw
    .filter(
      (s): s is Record<string, unknown> =>
        !!s && typeof s === 'object' && typeof (s as Source).url === 'string' && (s as Source).url.startsWith('https://'),
    )
    .slice(0, 6)
    .map((s) => ({ url: s.url as string, title: str(s.title) || (s.url as string) }))
}

export function defaultQuestion(files: { video?: boolean }[]): string {
  if (files.length === 0) return ''
  if (files.every((f) => f.video)) return 'What happens in this video? Explain it.'
  return files.length > 1 ? 'Explain these files to me.' : 'Explain this to me.'
}

// A question that already carries its mode's phrase is not given it twice.
export function withPrefix(prefix: string, text: string): string {
  return prefix && !text.toLowerCase().startsWith(prefix.toLowerCase()) ? prefix + text : text
}

export function createChat(s: PanelState, deps: ChatDeps) {
  let asked: AskedQuestion | null = null
  let sendTimes: number[] = []
  let lastBreak = -Infinity

  // Every new card lands at the bottom, where the user is taken to see it.
  function push(msg: ChatMessage): void {
    s.messages.push(msg)
    if (s.messages.length > MAX_MESSAGES) s.messages.splice(0, s.messages.length - MAX_MESSAGES)
    deps.scrollToEnd()
  }

  function live(): QevMessage | null {
    if (s.liveId === null) return null
    const m = s.messages.find((x) => x.id === s.liveId)
    return m && m.role === 'qev' ? m : null
  }

  // The message stays in the list; only its live marking and reference go.
  function endLive(): void {
    const m = live()
    if (m) m.live = false
    s.liveId = null
  }

  function lastOf<R extends ChatMessage['role']>(role: R): Extract<ChatMessage, { role: R }> | null {
    for (let i = s.messages.length - 1; i >= 0; i--)
      if (s.messages[i].role === role) return s.messages[i] as Extract<ChatMessage, { role: R }>
    return null
  }

  function considerDoOffer(): void {
    const q = asked
    asked = null
    if (!qualifiesForDoOffer(q)) return
    for (let i = s.messages.length - 1; i >= 0; i--) {
      const m = s.messages[i]
      if ((m.role === 'qev' && !m.live && m.text) || (m.role === 'step' && m.text)) {
        m.offerDo = q!.text
        return
      }
    }
  }

  function say(text: string, interrupt = false): void {
    deps.speech.say(text, { interrupt })
  }

  function onSayDelta(e: EventOf<'say_delta'>): void {
    const text = str(e.text)
    if (!text) return
    let m = live()
    if (!m) {
      m = qevMessage('', true)
      push(m)
      s.liveId = m.id
      m = live()!
    }
    m.text += text
    deps.speech.feed(text)
    deps.scrollToEnd()
  }

  function onSayDone(e: EventOf<'say_done'>): void {
    const text = str(e.text)
    deps.speech.flush()
    const m = live()
    if (m) {
      m.live = false
      if (!m.text.trim() && text.trim()) {
        m.text = text
        say(text)
      }
    } else if (text.trim()) {
      push(qevMessage(text))
      say(text)
    }
  }

  function onStep(e: EventOf<'step'>): void {
    const text = str(e.say)
    if (!text) return
    const index = typeof e.index === 'number' && Number.isFinite(e.index) ? Math.max(0, Math.floor(e.index)) : 0
    const total = Math.max(1, typeof e.total === 'number' && Number.isFinite(e.total) ? Math.floor(e.total) : 1)
    s.step = { index, total, say: text, kind: str(e.kind), paused: '' }
    s.busy = false
    s.status = ''
    const m = live()
    // The answer already shows the first step: the step bar alone follows it.
    const alreadyShown = index === 0 && !!m && m.text.includes(text)
    if (!alreadyShown) {
      push({ id: nextMessageId(), role: 'step', text, n: index + 1, total, offerDo: '' })
      say(text)
    }
    if (index === 0) {
      if (m) m.live = false
      considerDoOffer()
    }
  }

  function onDone(e: EventOf<'done'>): void {
    s.busy = false
    s.status = ''
    deps.handsFreeGrace()
    const text = str(e.text)
    endLive()
    cancelOpenConfirms(s.messages)
    if (text.trim()) push(qevMessage(text))
    considerDoOffer()
    // Step indexes count from 0, so the last step is total - 1.
    if (s.step && s.step.index + 1 >= s.step.total) s.step = null
  }

  function onError(e: EventOf<'error'>): void {
    s.busy = false
    s.status = ''
    endLive()
    cancelOpenConfirms(s.messages)
    // A run that ends in an error did not get the job done.
    const card = lastOf('agent')
    if (card && card.state === 'run') card.state = 'stopped'
    push({ id: nextMessageId(), role: 'error', text: str(e.text) || 'Something went wrong. Please try again.' })
    say(str(e.text) || 'Something went wrong.', true)
  }

  function onAgent(e: AgentEvent): void {
    const card = lastOf('agent')
    if (e.state === 'start') {
      s.agentRunning = true
      endLive()
      push({ id: nextMessageId(), role: 'agent', goal: str(e.goal) || 'Working on it', steps: [], state: 'run', final: '' })
    } else if (e.state === 'step') {
      const line = str(e.say) || str(e.action)
      if (card && line) {
        card.steps.push(line)
        deps.scrollToEnd()
      }
    } else if (e.state === 'done' || e.state === 'ask' || e.state === 'stopped') {
      // Without a card there is no run to speak for (Escape with nothing running).
      if (!card) return
      card.state = e.state
      card.final = str(e.say)
      deps.scrollToEnd()
      if (card.final) say(card.final, true)
    } else if (e.state === 'end') {
      s.agentRunning = false
      s.busy = false
      s.status = ''
      // A run that ends without saying it finished did not finish.
      if (card && card.state === 'run') card.state = 'stopped'
      cancelOpenConfirms(s.messages)
    }
  }

  function onScene(e: SceneEvent): void {
    const q = lastOf('qev')
    if (q && e.scene) {
      q.drew = 'canvas' in e ? str(e.canvas) || 'board' : 'board'
      if ('topic' in e && str(e.topic)) q.topic = str(e.topic)
    }
  }

  function onConfirm(e: EventOf<'confirm'>): void {
    if (!str(e.text)) return
    cancelOpenConfirms(s.messages)
    push({ id: nextMessageId(), role: 'confirm', text: str(e.text), whole: str(e.whole), answered: null, cid: str(e.id) })
    say(str(e.text), true)
  }

  function onHandConfirm(e: EventOf<'handconfirm'>): void {
    const open = [...s.messages].reverse().find((m) => m.role === 'confirm' && m.answered === null)
    if (open && open.role === 'confirm') answerConfirm(open.id, e.ok === true)
  }

  function onHandStop(): void {
    if (s.busy || s.agentRunning || s.voice.on || s.voice.busy || deps.speech.speaking) {
      stopAnswer()
      push({ id: nextMessageId(), role: 'note', text: 'Stopped ✋' })
    }
  }

  function onHandAsk(e: EventOf<'handask'>): void {
    if (s.busy) {
      deps.invoke('pen_region', { x: 0, y: 0, w: 0, h: 0 }).catch(() => undefined)
      push({ id: nextMessageId(), role: 'note', text: "I'm still busy, so I skipped that circle. Circle again when I'm done." })
    } else if (str(e.text).trim()) {
      s.view = 'home'
      void ask(str(e.text), s.mode, [], true)
    }
  }

  const handlers: EventHandlers = {
    status: (e) => (s.status = str(e.text)),
    mood: (e) => (s.mood = str(e.mood) || 'idle'),
    target: (e) => (s.contextTitle = str(e.title)),
    focus: () => {
      deps.invoke('warm_up').catch(() => undefined)
      if (s.view === 'home') deps.focusBox()
    },
    say_delta: onSayDelta,
    say_done: onSayDone,
    step: onStep,
    note: (e) => {
      if (!str(e.text)) return
      push({ id: nextMessageId(), role: 'note', text: str(e.text) })
      say(str(e.text))
    },
    error: onError,
    done: onDone,
    topic: (e) => {
      const q = lastOf('qev')
      if (q) q.topic = str(e.topic)
    },
    code: (e) => {
      if (str(e.file) && str(e.content))
        push({
          id: nextMessageId(),
          role: 'code',
          file: str(e.file),
          lang: str(e.lang),
          text: str(e.content),
          warn: str(e.warn),
          out: '',
          failed: false,
          running: false,
        })
    },
    sources: (e) => {
      const kept = keepSources(e.sources)
      const q = lastOf('qev')
      if (q && kept.length) q.sources = kept
    },
    lesson: (e) => {
      s.busy = false
      s.status = ''
      deps.openLesson(str(e.topic))
    },
    scene: onScene,
    agent: onAgent,
    guide_away: (e) => {
      if (s.step) s.step.paused = str(e.app) || 'another app'
    },
    guide_back: () => {
      if (s.step) s.step.paused = ''
    },
    guide_end: () => (s.step = null),
    pen: (e) => (s.pen = e.on === true),
    confirm: onConfirm,
    handconfirm: onHandConfirm,
    handstop: onHandStop,
    handask: onHandAsk,
  }

  function handleQev(payload: unknown): void {
    const e = readEvent(payload)
    if (!e) return
    if (e.type === 'turn') {
      s.stale = false
      return
    }
    if (s.stale && STALE_TYPES.has(e.type)) return
    dispatchEvent(handlers, e)
  }

  function breakCheck(): void {
    const now = deps.now()
    sendTimes = sendTimes.filter((t) => now - t < BREAK_WINDOW_MS)
    sendTimes.push(now)
    if (s.cfg.brainOn === false || s.cfg.brainBreaks === false) return
    if (sendTimes.length >= 8 && now - lastBreak >= 3_600_000) {
      sendTimes = []
      lastBreak = now
      void deps.wait(1500).then(() => push({ id: nextMessageId(), role: 'note', text: BREAK_NOTE }))
    }
  }

  // A question from the hand page leaves the message box and attachments alone.
  async function ask(raw: string, selected: Mode, files: PanelState['attachments'], keepComposer = false): Promise<void> {
    const text = raw.trim() || defaultQuestion(files)
    if (!text || s.busy) return
    let mode: Mode = selected
    if (mode === 'auto') {
      const found = classifyQuestion(text)
      if (isFileKind(found)) {
        if (files.length === 0) {
          if (!keepComposer) s.draft = ''
          deps.openCreate(found, text)
          return
        }
        mode = 'teach'
      } else {
        mode = found
      }
    }
    const preamble = deps.speech.takeCut()
    deps.speech.stop()
    s.step = null
    endLive()
    if (!keepComposer) {
      s.draft = ''
      s.attachments = []
      s.attachMsg = ''
    }
    asked = { text, mode, hadFiles: files.length > 0 }
    push({
      id: nextMessageId(),
      role: 'user',
      text,
      mode,
      files: files.map((f) => ({ name: f.name, thumb: f.thumb, kind: f.kind, video: f.video })),
    })
    s.busy = true
    s.status = files.length ? 'Reading your files…' : 'Thinking…'
    const args = {
      text: preamble + withPrefix(modeInfo(mode).prefix, text),
      files: files.map((f) => ({
        kind: f.kind,
        name: f.name,
        mime: f.mime ?? null,
        data: f.data ?? null,
        text: f.text ?? null,
        video: f.video ?? false,
      })),
    }
    // Sent before the points and the break check, which need not hold it up.
    const sent = deps.invoke('ask', args)
    s.mode = 'auto'
    deps.awardXp(10)
    breakCheck()
    try {
      await sent
    } catch (err) {
      s.busy = false
      s.status = ''
      push({ id: nextMessageId(), role: 'error', text: String(err) })
    }
  }

  function sendQuestion(text?: string): Promise<void> {
    return ask(text ?? s.draft, s.mode, [...s.attachments])
  }

  function stopAnswer(): void {
    s.stale = true
    deps.invoke('stop_all').catch(() => undefined)
    deps.speech.stop()
    endLive()
    s.busy = false
    s.status = ''
    s.step = null
  }

  function newChat(): void {
    stopAnswer()
    s.messages.splice(0)
  }

  function answerConfirm(id: number, ok: boolean): void {
    const m = s.messages.find((x) => x.id === id)
    if (!m || m.role !== 'confirm' || m.answered !== null) return
    m.answered = ok
    deps.invoke('agent_confirm', confirmArgs(m, ok)).catch(() => undefined)
  }

  // The chip is disabled while the panel is busy; an offer that cannot be
  // taken up yet stays on its card rather than vanish without a run.
  async function acceptDoOffer(id: number): Promise<void> {
    const m = s.messages.find((x) => x.id === id)
    if (!m || (m.role !== 'qev' && m.role !== 'step') || !m.offerDo || panelBusy(s)) return
    const question = m.offerDo
    m.offerDo = ''
    if (s.step) {
      s.step = null
      deps.invoke('stop_all').catch(() => undefined)
      await deps.wait(150)
    }
    if (panelBusy(s)) {
      m.offerDo = question
      return
    }
    await ask('Do it for me: ' + question, 'do', [])
  }

  function declineDoOffer(id: number): void {
    const m = s.messages.find((x) => x.id === id)
    if (m && (m.role === 'qev' || m.role === 'step')) m.offerDo = ''
  }

  return { handleQev, sendQuestion, ask, stopAnswer, newChat, answerConfirm, acceptDoOffer, declineDoOffer, push }
}

export type Chat = ReturnType<typeof createChat>
