// Turns the model's reply into a content record the builders can trust:
// every text cleaned and cut, every list bounded, every formula screened.
import { cutUnits } from '../../../shared/bridge/text'
import {
  contentLimits as L,
  creationKinds,
  isCreationKind,
  type Cell,
  type CertificateContent,
  type CreationRecord,
  type DocContent,
  type Section,
  type SheetContent,
  type Slide,
  type SlidesContent,
  type TableContent,
} from './kinds'
import { parseOutsideJson } from '../../../shared/bridge/boundedJson'

type Obj = Record<string, unknown>

const isObj = (v: unknown): v is Obj => typeof v === 'object' && v !== null && !Array.isArray(v)

/* eslint-disable no-control-regex -- the two below match control characters on purpose */
const DROPPED = /[\u0000-\u0008\u000B-\u001F\u007F\u200B-\u200F\u202A-\u202E\u2066-\u2069\uFEFF]/g

// What XML 1.0 does not allow in a document: C0 controls other than tab, line
// feed and carriage return, U+FFFE, U+FFFF and surrogates outside a pair.
// One of them makes an office suite refuse the whole file.
const NOT_XML =
  /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g
/* eslint-enable no-control-regex */

export function xmlText(text: string): string {
  return text.replace(NOT_XML, '')
}

export function cleanText(value: unknown, limit = 500): string {
  let text: string
  if (typeof value === 'string') text = value
  else if (typeof value === 'number' && Number.isFinite(value)) text = String(value)
  else if (typeof value === 'boolean') text = value ? 'Yes' : 'No'
  else return ''
  text = text
    .replace(/\r\n?/g, '\n')
    .replace(DROPPED, '')
    .replace(NOT_XML, '')
    .replace(/[ \t]+/g, ' ')
    .replace(/\n{3,}/g, '\n\n')
    .trim()
  if (text.length > limit) text = cutUnits(text, limit - 1).trimEnd() + '…'
  return text
}

function pick(o: Obj, ...keys: string[]): unknown {
  for (const k of keys) if (o[k] !== undefined && o[k] !== null) return o[k]
  return undefined
}

function cleanList(value: unknown, max: number, limit: number): string[] {
  const items = Array.isArray(value) ? value : typeof value === 'string' && value ? [value] : []
  return items
    .map((x) => cleanText(x, limit))
    .filter((x) => x)
    .slice(0, max)
}

export function readCreationReply(reply: unknown): Obj | null {
  if (isObj(reply)) return reply
  if (typeof reply !== 'string') return null
  const text = reply
    .replace(/^\uFEFF/, '')
    .trim()
    .replace(/^```[A-Za-z]*\s*/, '')
    .replace(/\s*```$/, '')
  const whole = parseJson(text)
  if (isObj(whole)) return whole
  // A reply that is a list is not a document, even if it holds one.
  if (Array.isArray(whole)) return null
  const first = text.indexOf('{')
  const last = text.lastIndexOf('}')
  return first >= 0 && last > first ? parseObject(text.slice(first, last + 1)) : null
}

function parseJson(text: string): unknown {
  try {
    return parseOutsideJson(text)
  } catch {
    return undefined
  }
}

function parseObject(text: string): Obj | null {
  const v = parseJson(text)
  return isObj(v) ? v : null
}

const FORMULA_CHARS = /^[A-Za-z0-9 "_:(),.+\-*/<>=$%&^;]*$/
const FORBIDDEN =
  /(?<![A-Za-z0-9_.])(?:WEBSERVICE|HYPERLINK|CALL|REGISTER|REGISTER\.ID|FILTERXML|INDIRECT|RTD|DDE|EXEC|IMAGE|ENCODEURL|IMPORT[A-Za-z0-9_.]*)\s*\(/i

function balanced(text: string): boolean {
  let depth = 0
  let quoted = false
  for (const ch of text) {
    if (ch === '"') quoted = !quoted
    else if (quoted) continue
    else if (ch === '(') depth += 1
    else if (ch === ')' && --depth < 0) return false
  }
  return depth === 0 && !quoted
}

// Only plain same-sheet arithmetic passes: nothing that reaches the network,
// another file or code.
export function cleanFormula(text: string): string {
  const f = text.trim().replace(/^=+/, '').trim()
  if (!f || f.length > 300 || !FORMULA_CHARS.test(f) || FORBIDDEN.test(f) || !balanced(f)) return ''
  return f
}

export function cleanCell(value: unknown): Cell {
  if (typeof value === 'number') return Number.isFinite(value) ? value : ''
  if (typeof value === 'boolean') return value
  if (isObj(value)) {
    const f = pick(value, 'f', 'formula')
    if (typeof f === 'string') {
      const ok = cleanFormula(f)
      return ok ? { f: ok } : ''
    }
    return cleanCell(pick(value, 'v', 'value'))
  }
  if (typeof value === 'string') {
    if (value.trim().startsWith('=')) {
      const ok = cleanFormula(value)
      return ok ? { f: ok } : ''
    }
    return cleanText(value, 500)
  }
  return ''
}

const isEmptyCell = (c: Cell) => c === ''

function gridOf(o: Obj, namesKeys: string[], maxCols: number, nameLimit: number, maxRows: number) {
  const names = cleanList(pick(o, ...namesKeys), maxCols, nameLimit)
  const raw = Array.isArray(o.rows) ? o.rows.filter((r): r is unknown[] => Array.isArray(r)).slice(0, maxRows) : []
  const width = Math.min(maxCols, Math.max(names.length, ...raw.map((r) => r.length)))
  const columns = Array.from({ length: width }, (_, i) => names[i] ?? `Column ${i + 1}`)
  return { columns, raw, width, named: names.length > 0 }
}

function padRow<T>(row: unknown[], width: number, clean: (v: unknown) => T, empty: T): T[] {
  return Array.from({ length: width }, (_, i) => (i < row.length ? clean(row[i]) : empty))
}

function tableCell(v: unknown): string {
  return cleanText(isObj(v) ? pick(v, 'v', 'value') : v, 300)
}

export function cleanTable(value: unknown): TableContent | null {
  if (!isObj(value)) return null
  const { columns, raw, width, named } = gridOf(value, ['columns'], L.tableColumns, 80, L.tableRows)
  if (width === 0) return null
  const rows = raw.map((r) => padRow(r, width, tableCell, '')).filter((r) => r.some((c) => c))
  return rows.length || named ? { columns, rows } : null
}

function cleanSheet(o: Obj): SheetContent {
  const { columns, raw, width } = gridOf(o, ['columns', 'headers'], L.sheetColumns, 60, L.sheetRows)
  const rows = raw.map((r) => padRow<Cell>(r, width, cleanCell, ''))
  while (rows.length && rows[rows.length - 1].every(isEmptyCell)) rows.pop()
  return { title: cleanText(o.title, 140) || 'Sheet', columns, rows }
}

function cleanSection(o: Obj): Section {
  return {
    heading: cleanText(pick(o, 'heading', 'title'), 140),
    paragraphs: cleanList(pick(o, 'paragraphs', 'text'), L.paragraphs, 2500),
    bullets: cleanList(pick(o, 'bullets', 'points'), L.bullets, 400),
    questions: cleanList(o.questions, L.questions, 400),
    table: cleanTable(o.table),
  }
}

const sectionHasContent = (s: Section) => !!(s.heading || s.paragraphs.length || s.bullets.length || s.questions.length || s.table)

function objects(value: unknown): Obj[] {
  return Array.isArray(value) ? value.filter(isObj) : []
}

function cleanDoc(o: Obj): DocContent {
  return {
    title: cleanText(o.title, 140) || 'Untitled',
    subtitle: cleanText(o.subtitle, 240),
    sections: objects(o.sections).map(cleanSection).filter(sectionHasContent).slice(0, L.sections),
  }
}

function cleanSlide(o: Obj): Slide {
  return {
    title: cleanText(pick(o, 'title', 'heading'), 120),
    bullets: cleanList(pick(o, 'bullets', 'points'), L.slideBullets, 300),
    notes: cleanText(o.notes, 2000),
  }
}

function cleanSlides(o: Obj): SlidesContent {
  return {
    title: cleanText(o.title, 140) || 'Untitled',
    subtitle: cleanText(o.subtitle, 240),
    slides: objects(o.slides)
      .map(cleanSlide)
      .filter((s) => s.title || s.bullets.length)
      .slice(0, L.slides),
  }
}

export function today(now = new Date()): string {
  return now.toISOString().slice(0, 10)
}

function cleanCertificate(o: Obj, now: Date): CertificateContent {
  return {
    title: cleanText(o.title, 80) || 'Certificate of Completion',
    recipient: cleanText(pick(o, 'recipient', 'name'), 80),
    achievement: cleanText(pick(o, 'achievement', 'reason', 'text'), 300),
    date: cleanText(o.date, 40) || today(now),
    issuer: cleanText(o.issuer, 80) || 'Mentovo',
  }
}

export type Checked = { ok: true; data: CreationRecord } | { ok: false; error: string }

export function checkCreation(kind: unknown, reply: unknown, now = new Date()): Checked {
  if (!isCreationKind(kind)) return { ok: false, error: 'Pick what to make first.' }
  const o = readCreationReply(reply)
  if (!o) return { ok: false, error: "The AI reply couldn't be read. Try again." }
  let data: CreationRecord
  let empty: boolean
  switch (creationKinds[kind].shape) {
    case 'cert': {
      const c = cleanCertificate(o, now)
      ;[data, empty] = [c, !c.recipient && !c.achievement]
      break
    }
    case 'slides': {
      const s = cleanSlides(o)
      ;[data, empty] = [s, !s.slides.length]
      break
    }
    case 'sheet': {
      const s = cleanSheet(o)
      ;[data, empty] = [s, !s.columns.length]
      break
    }
    default: {
      const d = cleanDoc(o)
      ;[data, empty] = [d, !d.sections.length]
    }
  }
  if (empty) return { ok: false, error: 'The AI sent back an empty result. Please try again.' }
  return { ok: true, data }
}
