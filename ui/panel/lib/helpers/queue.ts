// Background helper jobs: at most three run at once, the oldest waiting job
// goes next, and the list survives restarts (jobs cut off mid-run become
// errors rather than silently running twice). Only finished jobs make room
// for new ones: work still to do is never dropped.
import { cutUnits } from '../../../shared/bridge/text'
import { buildCreationFile, bytesToBase64 } from '../creation/build'
import { checkCreation } from '../creation/clean'
import { fileNameFromTitle } from '../creation/names'

export type HelperKind = 'research' | 'write' | 'plan' | 'summary' | 'ideas' | 'file'
export type HelperFileKind = 'pdf-report' | 'pptx' | 'docx' | 'xlsx'
export type JobState = 'wait' | 'run' | 'done' | 'error'

export interface Source {
  url: string
  title: string
}

export interface HelperJob {
  id: string
  kind: HelperKind
  fileKind: HelperFileKind
  prompt: string
  title: string
  state: JobState
  text: string
  sources: Source[]
  path: string
  error: string
  at: number
  doneAt: number
}

export const HELPER_KINDS: [HelperKind, string, string][] = [
  ['research', 'Research', 'e.g. The best laptops for students under RM3,000, with sources'],
  ['write', 'Write', 'e.g. An email to my lecturer asking for a 3-day extension'],
  ['plan', 'Plan', 'e.g. A 4-week plan to pass my SPM maths'],
  ['summary', 'Summarise', 'Paste the text to summarise'],
  ['ideas', 'Ideas', 'e.g. 10 TikTok ideas for my bakery'],
  ['file', 'Make a file', 'e.g. 8 slides on saving money for teenagers'],
]

export const FILE_KINDS: [HelperFileKind, string][] = [
  ['pdf-report', 'PDF'],
  ['pptx', 'Slides'],
  ['docx', 'Word'],
  ['xlsx', 'Excel'],
]

export const STORE_KEY = 'qev.helpers'
export const MAX_JOBS = 30
export const MAX_RUNNING = 3
const CLOSED = 'Mentovo was closed while this was running. Run it again.'
export const FULL = `The helpers already have ${MAX_JOBS} jobs waiting or running. Add this one when a job has finished.`

export const kindLabel = (kind: HelperKind) => HELPER_KINDS.find((k) => k[0] === kind)?.[1] ?? kind
const isKind = (k: unknown): k is HelperKind => HELPER_KINDS.some((x) => x[0] === k)
const isFileKind = (k: unknown): k is HelperFileKind => FILE_KINDS.some((x) => x[0] === k)
const str = (v: unknown) => (typeof v === 'string' ? v : '')
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0)

function sourcesOf(value: unknown): Source[] {
  if (!Array.isArray(value)) return []
  return value
    .slice(0, 8)
    .filter((s): s is Record<string, unknown> => typeof s === 'object' && s !== null)
    .map((s) => ({ url: str(s.url), title: str(s.title) }))
}

export function loadJobs(raw: unknown): HelperJob[] {
  if (!Array.isArray(raw)) return []
  return raw
    .filter(
      (j): j is Record<string, unknown> => typeof j === 'object' && j !== null && typeof j.id === 'string' && !!j.id && isKind(j.kind),
    )
    .slice(0, MAX_JOBS)
    .map((j) => {
      const cut = j.state === 'run' || j.state === 'wait'
      const state: JobState = cut ? 'error' : j.state === 'done' ? 'done' : 'error'
      return {
        id: str(j.id),
        kind: j.kind as HelperKind,
        fileKind: isFileKind(j.fileKind) ? j.fileKind : 'pdf-report',
        prompt: str(j.prompt),
        title: str(j.title),
        state,
        text: str(j.text),
        sources: sourcesOf(j.sources),
        path: str(j.path),
        error: cut ? CLOSED : str(j.error),
        at: num(j.at),
        doneAt: num(j.doneAt),
      }
    })
}

export function storedJobs(jobs: HelperJob[]): string {
  return JSON.stringify(jobs.map((j) => ({ ...j, text: cutUnits(j.text, 20000) })))
}

export function jobId(now: number, random: () => number): string {
  let tail = ''
  for (let i = 0; i < 4; i++) tail += Math.floor(random() * 36).toString(36)
  return now.toString(36) + tail
}

export function titleOf(prompt: string): string {
  return cutUnits(prompt.split('\n')[0].trim(), 70)
}

export function statusText(job: HelperJob, now: number): string {
  if (job.state === 'run') return 'working…'
  if (job.state === 'wait') return 'waiting its turn'
  if (job.state === 'error') return 'stopped'
  const ago = now - job.doneAt
  if (ago < 60_000) return 'just now'
  if (ago < 3_600_000) return `${Math.floor(ago / 60_000)} min ago`
  return new Date(job.doneAt).toLocaleString()
}

export interface QueueDeps {
  invoke: (name: string, args?: Record<string, unknown>) => Promise<unknown>
  save: (text: string) => void
  finished: (job: HelperJob) => void
  now: () => number
  random: () => number
}

const failure = (e: unknown) => (e instanceof Error ? e.message : typeof e === 'string' ? e : '') || 'Something went wrong.'

export function createHelperQueue(jobs: HelperJob[], deps: QueueDeps) {
  const save = () => deps.save(storedJobs(jobs))

  async function fileJob(job: HelperJob): Promise<void> {
    const reply = await deps.invoke('create_content', { kind: job.fileKind, prompt: job.prompt })
    const checked = checkCreation(job.fileKind, reply)
    if (!checked.ok) throw new Error(checked.error)
    const title = (checked.data as { title: string }).title
    const file = await buildCreationFile(job.fileKind, checked.data)
    const path = await deps.invoke('create_save', { name: fileNameFromTitle(title), ext: file.ext, data: bytesToBase64(file.bytes) })
    job.path = String(path)
    job.text = `Saved “${title}” in Documents › Mentovo Creations.`
  }

  async function textJob(job: HelperJob): Promise<void> {
    const reply = ((await deps.invoke('helper_run', { kind: job.kind, prompt: job.prompt })) ?? {}) as Record<string, unknown>
    const text = str(reply.text).trim()
    if (!text) throw new Error('The helper came back empty. Try again.')
    job.text = text
    job.sources = sourcesOf(reply.sources)
  }

  async function runJob(job: HelperJob): Promise<void> {
    job.state = 'run'
    save()
    try {
      await (job.kind === 'file' ? fileJob(job) : textJob(job))
      job.state = 'done'
      job.doneAt = deps.now()
    } catch (e) {
      job.state = 'error'
      job.error = failure(e)
    }
    save()
    deps.finished(job)
    schedule()
  }

  function schedule(): void {
    for (;;) {
      if (jobs.filter((j) => j.state === 'run').length >= MAX_RUNNING) return
      // Newest first, so the oldest waiting job is the last one.
      const next = [...jobs].reverse().find((j) => j.state === 'wait')
      if (!next) return
      void runJob(next)
    }
  }

  // The oldest finished job goes (the list is newest first); false when
  // every job is still to do.
  function makeRoom(): boolean {
    for (let at = jobs.length - 1; jobs.length >= MAX_JOBS && at >= 0; at--) {
      if (jobs[at].state === 'done' || jobs[at].state === 'error') jobs.splice(at, 1)
    }
    return jobs.length < MAX_JOBS
  }

  return {
    add(kind: HelperKind, fileKind: HelperFileKind, raw: string): string {
      const prompt = cutUnits(raw.trim(), 12000)
      if (prompt.length < 3) return 'Tell the helper what to do.'
      if (!makeRoom()) return FULL
      const job: HelperJob = {
        id: jobId(deps.now(), deps.random),
        kind,
        fileKind,
        prompt,
        title: titleOf(prompt),
        state: 'wait',
        text: '',
        sources: [],
        path: '',
        error: '',
        at: deps.now(),
        doneAt: 0,
      }
      jobs.unshift(job)
      save()
      schedule()
      return ''
    },
    retry(id: string): void {
      const job = jobs.find((j) => j.id === id)
      if (!job || job.state !== 'error') return
      job.state = 'wait'
      job.error = ''
      save()
      schedule()
    },
    remove(id: string): void {
      const at = jobs.findIndex((j) => j.id === id)
      if (at < 0 || jobs[at].state === 'run') return
      jobs.splice(at, 1)
      save()
    },
  }
}
