// The page side of updates: one state record shared by every view, the
// check and install operations, the progress listener and the check
// schedule. No DOM here: commands, timers and the clock are handed in.

export interface UpdateState {
  checking: boolean
  checked: boolean
  available: boolean
  current: string
  version: string
  notes: string
  must: boolean
  installing: boolean
  stage: string
  pct: number
  err: string
  dismissed: boolean
  // Where this program's updates come from when it does not update itself
  // (no update key in this build, or installed for the whole system).
  source: string
}

export function createUpdateState(): UpdateState {
  return {
    checking: false,
    checked: false,
    available: false,
    current: '',
    version: '',
    notes: '',
    must: false,
    installing: false,
    stage: '',
    pct: -1,
    err: '',
    dismissed: false,
    source: '',
  }
}

export interface UpdateDeps {
  invoke: (name: string) => Promise<unknown>
  now: () => number
  setTimeout: (fn: () => void, ms: number) => unknown
  setInterval: (fn: () => void, ms: number) => unknown
}

const FIRST_CHECK_MS = 8000
const EVERY_MS = 3_600_000
const FOCUS_GAP_MS = 1_800_000

const textOf = (v: unknown) => (typeof v === 'string' ? v : '')
const messageOf = (e: unknown) => (typeof e === 'string' ? e : e instanceof Error ? e.message : '')

export function updateStatusText(s: UpdateState): string {
  if (!s.installing) return ''
  if (s.stage === 'install') return 'Installing… Mentovo will open again in a moment.'
  return s.pct >= 0 ? `Downloading ${s.pct}%` : 'Downloading…'
}

export function handleUpdateProgress(s: UpdateState, e: { type: string; stage?: unknown; pct?: unknown }): void {
  if (e.type !== 'update_progress') return
  if (typeof e.stage === 'string' && e.stage) s.stage = e.stage
  const pct = typeof e.pct === 'number' && Number.isFinite(e.pct) ? e.pct : -1
  s.pct = Math.min(100, Math.max(-1, pct))
}

export function createUpdater(s: UpdateState, deps: UpdateDeps) {
  async function checkUpdate(): Promise<void> {
    if (s.checking || s.installing) return
    s.checking = true
    s.err = ''
    try {
      const reply = ((await deps.invoke('update_check')) ?? {}) as Record<string, unknown>
      const available = reply.available === true
      const fresh = available && textOf(reply.version) !== s.version
      s.checked = true
      s.available = available
      if (typeof reply.current === 'string') s.current = reply.current
      s.version = textOf(reply.version)
      s.notes = textOf(reply.notes)
      s.must = reply.mustUpdate === true
      s.source = textOf(reply.source)
      if (fresh) s.dismissed = false
    } catch (e) {
      s.err = messageOf(e) || 'Could not check for updates.'
    } finally {
      s.checking = false
    }
  }

  async function installUpdate(): Promise<void> {
    if (!s.available || s.installing) return
    s.installing = true
    s.stage = 'download'
    s.pct = 0
    s.err = ''
    try {
      await deps.invoke('update_install')
    } catch (e) {
      s.installing = false
      s.stage = ''
      s.pct = -1
      s.err = messageOf(e) || 'The update could not be installed.'
    }
  }

  let started = false
  // No scheduled check yet: the first focus change checks at once.
  let lastScheduled: number | null = null

  function scheduledCheck(): void {
    lastScheduled = deps.now()
    void checkUpdate()
  }

  function startUpdateChecks(): void {
    if (started) return
    started = true
    deps.setTimeout(scheduledCheck, FIRST_CHECK_MS)
    deps.setInterval(scheduledCheck, EVERY_MS)
  }

  // Called when the window gains the focus or the page becomes visible.
  function onAttention(): void {
    if (started && (lastScheduled === null || deps.now() - lastScheduled > FOCUS_GAP_MS)) scheduledCheck()
  }

  return { checkUpdate, installUpdate, startUpdateChecks, onAttention }
}

export interface UpdateView {
  banner: boolean
  required: boolean
}

// Where the offer shows: never over a lesson; the required view waits until
// the panel is idle and out of the splash and the intro.
export function updatePlaces(s: UpdateState, view: string, busy: boolean): UpdateView {
  return {
    banner: s.available && !s.must && !s.dismissed && view !== 'lesson',
    required: s.available && s.must && !busy && !['lesson', 'splash', 'intro'].includes(view),
  }
}
