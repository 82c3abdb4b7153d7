// Course progress kept in the page's storage: three levels a topic, a level
// passed at the pass mark, a certificate number issued once.

export interface LevelRecord {
  score: number
  total: number
  title: string
  date: string
}

export interface CourseEntry {
  topic: string
  levels: Record<string, LevelRecord>
  covered: string[]
  done?: boolean
  doneDate?: string
  certNo?: string
}

export interface Progress {
  topics: Record<string, CourseEntry>
  certName: string
}

export const LEVEL_NAMES = ['Basics', 'Intermediate', 'Advanced'] as const
const MAX_COVERED = 30
const MAX_KEY = 60
const CERT_CHARS = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'

export function emptyProgress(): Progress {
  return { topics: {}, certName: '' }
}

export function levelName(level: number): string {
  return LEVEL_NAMES[Math.min(3, Math.max(1, level)) - 1]
}

export function topicKey(topic: string): string {
  const key = topic
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, MAX_KEY)
  return key || 'topic'
}

export function passMark(total?: number): number {
  const n = typeof total === 'number' && total > 0 ? total : 3
  return Math.max(2, Math.ceil((2 * n) / 3))
}

export function utcDay(now: Date): string {
  return now.toISOString().slice(0, 10)
}

export function certNumber(doneDate: string, random: () => number): string {
  let tail = ''
  for (let i = 0; i < 4; i++) tail += CERT_CHARS[Math.floor(random() * CERT_CHARS.length) % CERT_CHARS.length]
  return `KRV-T-${doneDate.replace(/-/g, '')}-${tail}`
}

const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December']

// "2026-12-14" → "14 December 2026"; anything else is shown as it is.
export function britishDate(day: string | undefined): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day ?? '')
  if (!m || Number(m[2]) < 1 || Number(m[2]) > 12) return day ?? ''
  return `${Number(m[3])} ${MONTHS[Number(m[2]) - 1]} ${m[1]}`
}

export function passedLevels(entry: CourseEntry | undefined): number {
  if (!entry) return 0
  return [1, 2, 3].filter((l) => entry.levels[String(l)]).length
}

export function nextLevel(entry: CourseEntry | undefined): number {
  return Math.min(3, passedLevels(entry) + 1)
}

function text(v: unknown): string {
  return typeof v === 'string' ? v : ''
}

function readLevel(raw: unknown): LevelRecord | null {
  if (!raw || typeof raw !== 'object') return null
  const r = raw as Record<string, unknown>
  const num = (v: unknown, d: number) => (typeof v === 'number' && Number.isFinite(v) ? v : d)
  return { score: num(r.score, 0), total: num(r.total, 3), title: text(r.title), date: text(r.date) }
}

function readEntry(raw: unknown): CourseEntry | null {
  if (!raw || typeof raw !== 'object') return null
  const r = raw as Record<string, unknown>
  const levels: Record<string, LevelRecord> = {}
  const rawLevels = r.levels && typeof r.levels === 'object' ? (r.levels as Record<string, unknown>) : {}
  for (const l of ['1', '2', '3']) {
    const rec = readLevel(rawLevels[l])
    if (rec) levels[l] = rec
  }
  const entry: CourseEntry = {
    topic: text(r.topic),
    levels,
    covered: Array.isArray(r.covered) ? r.covered.filter((c): c is string => typeof c === 'string') : [],
  }
  if (r.done === true) entry.done = true
  if (typeof r.doneDate === 'string') entry.doneDate = r.doneDate
  if (typeof r.certNo === 'string') entry.certNo = r.certNo
  return entry
}

// Whatever was stored, as a usable progress object; unreadable counts as empty.
export function readProgress(raw: unknown): Progress {
  const out = emptyProgress()
  if (!raw || typeof raw !== 'object') return out
  const r = raw as Record<string, unknown>
  out.certName = text(r.certName)
  if (r.topics && typeof r.topics === 'object') {
    for (const [key, value] of Object.entries(r.topics as Record<string, unknown>)) {
      const entry = readEntry(value)
      if (entry) out.topics[key] = entry
    }
  }
  return out
}

function mergeCovered(old: string[], added: string[]): string[] {
  const seen = new Set<string>()
  const out: string[] = []
  for (const c of [...old, ...added]) {
    if (!c || seen.has(c)) continue
    seen.add(c)
    out.push(c)
  }
  return out.slice(0, MAX_COVERED)
}

export interface PassArgs {
  topic: string
  level: number
  score: number
  title: string
  cardTitles: string[]
  total?: number
}

// Records a passed level in `progress` (changed in place); nothing below the
// pass mark. The certificate is issued once, when level 3 completes the set.
export function passLevel(progress: Progress, args: PassArgs, now: Date, random: () => number): { key: string; entry: CourseEntry } | null {
  const total = args.total ?? 3
  if (args.score < passMark(total)) return null
  const key = topicKey(args.topic)
  const entry: CourseEntry = progress.topics[key] ?? { topic: args.topic, levels: {}, covered: [] }
  const today = utcDay(now)
  entry.levels[String(args.level)] = { score: args.score, total, title: args.title, date: today }
  entry.covered = mergeCovered(entry.covered, [args.title, ...args.cardTitles])
  if (args.level === 3 && passedLevels(entry) === 3 && !entry.certNo) {
    entry.done = true
    entry.doneDate = today
    entry.certNo = certNumber(today, random)
  }
  progress.topics[key] = entry
  return { key, entry }
}
