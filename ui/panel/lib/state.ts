import type { Mode } from './classify'
import type { ChatMessage } from './messages'
import type { TabsRecord } from './tabs'
import type { Xp } from './xp'

export type View = 'splash' | 'intro' | 'home' | 'learn' | 'lesson' | 'cert' | 'bots' | 'helpers' | 'create' | 'notes' | 'settings'

export interface StepBar {
  index: number
  total: number
  say: string
  kind: string
  paused: string
}

export interface Attachment {
  kind: 'image' | 'pdf' | 'text'
  name: string
  mime?: string
  data?: string
  text?: string
  thumb?: string
  video?: boolean
  note?: string
}

export interface PanelState {
  view: View
  cfg: Record<string, unknown>
  busy: boolean
  agentRunning: boolean
  voice: { on: boolean; kind: 'ask' | 'dictate'; level: number; busy: boolean }
  // The hands-free switch: whether the listener runs, its state and input level.
  handsFree: { on: boolean; state: 'off' | 'idle' | 'hearing' | 'paused'; level: number }
  status: string
  mood: string
  contextTitle: string
  step: StepBar | null
  pen: boolean
  hands: boolean
  stale: boolean
  showTour: boolean
  maximised: boolean
  messages: ChatMessage[]
  liveId: number | null
  mode: Mode
  draft: string
  attachments: Attachment[]
  attachMsg: string
  tabs: TabsRecord
  xp: Xp
  cheer: string
  splash: { progress: number; text: string }
}

export function createPanelState(): PanelState {
  return {
    view: 'splash',
    cfg: { speak: true, memory: [] },
    busy: false,
    agentRunning: false,
    voice: { on: false, kind: 'ask', level: 0, busy: false },
    handsFree: { on: false, state: 'off', level: 0 },
    status: '',
    mood: 'idle',
    contextTitle: '',
    step: null,
    pen: false,
    hands: false,
    stale: false,
    showTour: false,
    maximised: false,
    messages: [],
    liveId: null,
    mode: 'auto',
    draft: '',
    attachments: [],
    attachMsg: '',
    tabs: { tabs: [{ id: 't1', title: 'New chat', msgs: [] }], active: 't1' },
    xp: { pts: 0, streak: 0, last: '', best: 0 },
    cheer: '',
    splash: { progress: 0, text: 'Starting…' },
  }
}

export function panelBusy(s: PanelState): boolean {
  return s.busy || s.agentRunning || s.voice.on || s.voice.busy
}

export function mascotMood(s: PanelState): string {
  if (s.voice.on) return 'listening'
  if (s.busy) return s.agentRunning ? 'acting' : 'thinking'
  return s.mood
}
