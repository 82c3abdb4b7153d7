// What the Create view does, apart from how it looks: one request at a time,
// stale replies dropped by request number, then saving and opening.
import { cutChars } from '../../../shared/bridge/text'
import { checkCreation } from './clean'
import { isCreationKind, creationKinds, type CreationKind, type CreationRecord } from './kinds'
import { fileNameFromTitle } from './names'
import { buildCreationFile, bytesToBase64 } from './build'

export type MakeKind = CreationKind | 'image' | 'video'

export type MadeResult =
  | { kind: CreationKind; title: string; record: CreationRecord }
  | { kind: 'image'; title: string; image: string }
  | { kind: 'video'; title: string; video: string }

export interface MakerState {
  kind: MakeKind
  prompt: string
  vertical: boolean
  result: MadeResult | null
  name: string
  busy: string
  message: string
  saved: string
}

export interface MakerDeps {
  invoke: (name: string, args?: Record<string, unknown>) => Promise<unknown>
  saved: (info: { path: string; kind: MakeKind; title: string }) => void
  error: (text: string) => void
}

export const isMakeKind = (k: unknown): k is MakeKind => k === 'image' || k === 'video' || isCreationKind(k)

export function makerState(kind: unknown, prompt: string): MakerState {
  return {
    kind: isMakeKind(kind) ? kind : 'pdf-report',
    prompt: cutChars(prompt, 4000),
    vertical: false,
    result: null,
    name: '',
    busy: '',
    message: '',
    saved: '',
  }
}

export function kindLabel(kind: MakeKind): string {
  if (kind === 'image') return 'Image'
  if (kind === 'video') return 'Video clip'
  return creationKinds[kind].label
}

export function extOf(kind: MakeKind): string {
  if (kind === 'image') return 'jpg'
  if (kind === 'video') return 'mp4'
  return creationKinds[kind].ext
}

const busyText = (kind: MakeKind) => (kind === 'video' ? 'Filming… (about a minute)' : kind === 'image' ? 'Drawing…' : 'Writing…')

const message = (e: unknown) => (e instanceof Error ? e.message : typeof e === 'string' ? e : '') || 'Something went wrong. Try again.'

function mediaResult(kind: 'image' | 'video', prompt: string, reply: unknown): MadeResult {
  const r = (reply ?? {}) as Record<string, unknown>
  const title = cutChars(prompt, 60)
  if (kind === 'image' && typeof r.image === 'string' && r.image.startsWith('data:image/jpeg;base64,'))
    return { kind, title, image: r.image }
  if (kind === 'video' && typeof r.video === 'string' && /^https:\/\//i.test(r.video)) return { kind, title, video: r.video }
  throw new Error('Nothing came back. Try again.')
}

export function createMaker(s: MakerState, deps: MakerDeps) {
  let request = 0
  let alive = true

  function fail(e: unknown): void {
    s.message = message(e)
    deps.error(s.message)
  }

  async function fetchResult(kind: MakeKind, prompt: string): Promise<{ result: MadeResult; name: string }> {
    if (kind === 'image' || kind === 'video') {
      const reply = await deps.invoke('create_media', { kind, prompt, seconds: 5, vertical: s.vertical })
      return { result: mediaResult(kind, prompt, reply), name: fileNameFromTitle(cutChars(prompt, 50)) }
    }
    const reply = await deps.invoke('create_content', { kind, prompt })
    const checked = checkCreation(kind, reply)
    if (!checked.ok) throw new Error(checked.error)
    const title = (checked.data as { title: string }).title
    return { result: { kind, title, record: checked.data }, name: fileNameFromTitle(title) }
  }

  async function make(): Promise<void> {
    if (s.busy) return
    s.message = ''
    s.saved = ''
    const prompt = s.prompt.trim()
    if (prompt.length < 3) {
      s.message = 'Say what you want to make first.'
      return
    }
    const mine = ++request
    const kind = s.kind
    s.busy = busyText(kind)
    try {
      const got = await fetchResult(kind, prompt)
      if (mine !== request || !alive) return
      s.result = got.result
      s.name = got.name
    } catch (e) {
      if (mine === request && alive) fail(e)
    } finally {
      if (mine === request && alive) s.busy = ''
    }
  }

  async function saveResult(r: MadeResult, name: string): Promise<string> {
    if (r.kind === 'image' || r.kind === 'video') {
      const args = { name, image: r.kind === 'image' ? r.image : null, video: r.kind === 'video' ? r.video : null }
      return String(await deps.invoke('create_save_media', args))
    }
    const file = await buildCreationFile(r.kind, r.record)
    return String(await deps.invoke('create_save', { name, ext: file.ext, data: bytesToBase64(file.bytes) }))
  }

  async function save(): Promise<void> {
    const r = s.result
    if (!r || s.busy) return
    s.message = ''
    s.busy = 'Saving…'
    try {
      const path = await saveResult(r, fileNameFromTitle(s.name.trim() ? s.name : r.title))
      if (!alive) return
      s.saved = path
      deps.saved({ path, kind: r.kind, title: r.title })
    } catch (e) {
      if (alive) fail(e)
    } finally {
      if (alive) s.busy = ''
    }
  }

  const opener = (args?: Record<string, unknown>) => () => deps.invoke('create_open', args).then(() => undefined, fail)

  return {
    make,
    save,
    reveal: () => opener({ path: s.saved, reveal: true })(),
    open: () => opener({ path: s.saved })(),
    openFolder: opener(),
    startOver(): void {
      s.result = null
      s.saved = ''
      s.message = ''
      s.name = ''
    },
    dispose(): void {
      alive = false
    },
  }
}

export function baseName(path: string): string {
  return path.split(/[\\/]/).pop() ?? path
}
