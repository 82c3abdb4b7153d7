// Facts brought in from another assistant's answer or an earlier export, and
// the lines a memory export is written from. No DOM here.
import { cutChars } from '../../shared/bridge/text'
import { parseOutsideJson } from '../../shared/bridge/boundedJson'

export const MEMORY_TYPES = ['Profile', 'Preference', 'Work', 'People', 'Notes'] as const
export type MemoryType = (typeof MEMORY_TYPES)[number]

export interface ImportItem {
  title: string
  type: MemoryType
}

export interface MemoryItem {
  id: string
  type: string
  title: string
}

const GUESSES: [MemoryType, string[]][] = [
  ['Profile', ['my name', 'i am', "i'm", 'i live', 'years old', 'born', 'from']],
  ['Preference', ['prefer', 'like', 'love', 'hate', "don't like", 'favourite', 'favorite', 'always', 'never']],
  ['Work', ['work', 'job', 'company', 'business', 'office', 'client', 'project', 'boss', 'team', 'shop', 'role']],
  ['People', ['wife', 'husband', 'son', 'daughter', 'mother', 'father', 'mum', 'dad', 'friend', 'brother', 'sister', 'partner', 'kid']],
]

const escapeRe = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')
const GUESS_RES: [MemoryType, RegExp][] = GUESSES.map(([type, words]) => [
  type,
  new RegExp(`(^|[^\\p{L}\\p{N}'])(${words.map(escapeRe).join('|')})(?=$|[^\\p{L}\\p{N}'])`, 'iu'),
])

export function guessMemoryType(title: string): MemoryType {
  for (const [type, re] of GUESS_RES) if (re.test(title)) return type
  return 'Notes'
}

function isMemoryType(v: unknown): v is MemoryType {
  return typeof v === 'string' && (MEMORY_TYPES as readonly string[]).includes(v)
}

interface RawItem {
  title: unknown
  type?: unknown
}

function fromObject(o: Record<string, unknown>): RawItem {
  const key = ['title', 'content', 'text', 'memory'].find((k) => o[k] !== undefined)
  return { title: key ? o[key] : undefined, type: o.type }
}

function rawItems(text: string): RawItem[] {
  let doc: unknown
  try {
    doc = parseOutsideJson(text)
  } catch {
    return text.split(/\r?\n/).map((line) => ({ title: line }))
  }
  const out: RawItem[] = []
  let list: unknown[] = []
  if (Array.isArray(doc)) list = doc
  else if (doc && typeof doc === 'object') {
    const o = doc as Record<string, unknown>
    if (Array.isArray(o.items)) list = o.items
    else if (Array.isArray(o.memories)) list = o.memories
    if (typeof o.about === 'string') out.push({ title: o.about, type: 'Profile' })
  }
  for (const el of list) {
    if (typeof el === 'string') out.push({ title: el })
    else if (el && typeof el === 'object' && !Array.isArray(el)) out.push(fromObject(el as Record<string, unknown>))
  }
  return out
}

function cleanTitle(title: string): string {
  return title
    .replace(/\*\*/g, '')
    .replace(/^\s*(?:[-*•·]\s*|\d{1,3}[.)]\s*)/u, '')
    .trim()
}

export function parseMemoryImport(text: string): ImportItem[] {
  const trimmed = text.trim()
  if (!trimmed) return []
  const seen = new Set<string>()
  const out: ImportItem[] = []
  for (const raw of rawItems(trimmed)) {
    if (typeof raw.title !== 'string') continue
    const title = cleanTitle(raw.title)
    const length = Array.from(title).length
    if (length <= 3 || length >= 400 || title.startsWith('#') || title.endsWith(':')) continue
    const key = title.toLowerCase()
    if (seen.has(key)) continue
    seen.add(key)
    out.push({ title: cutChars(title, 160), type: isMemoryType(raw.type) ? raw.type : guessMemoryType(title) })
    if (out.length === 120) break
  }
  return out
}

export function exportLines(about: string, items: { title: string }[]): string[] {
  return [...(about ? [`About me: ${about}`] : []), ...items.map((i) => `- ${i.title}`)]
}

export interface ImportOutcome {
  added: number
  total: number
  error: string
  reply: unknown
}

// Each batch is awaited and only the batches the back end took are counted:
// one refused batch must not read as all facts kept.
export async function importInBatches(
  items: ImportItem[],
  send: (batch: ImportItem[]) => Promise<unknown>,
  size = 20,
): Promise<ImportOutcome> {
  const outcome: ImportOutcome = { added: 0, total: items.length, error: '', reply: null }
  for (let at = 0; at < items.length; at += size) {
    const batch = items.slice(at, at + size)
    try {
      outcome.reply = await send(batch)
      outcome.added += batch.length
    } catch (err) {
      if (!outcome.error) outcome.error = typeof err === 'string' ? err : String(err)
    }
  }
  return outcome
}

export function importMessage(o: ImportOutcome): string {
  if (o.added === o.total) return `Imported ${o.total} memories.`
  return `Imported ${o.added} of ${o.total} memories. ${o.error || "That didn't work. Try again."}`
}
