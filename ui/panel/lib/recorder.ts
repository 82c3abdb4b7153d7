// The Recorder's stored entries and the texts made from them. No DOM here.

export interface TranscriptLine {
  t: number
  text: string
}

export interface RecorderEntry {
  id: string
  title: string
  at: string
  lines: TranscriptLine[]
  notes: string
}

export const KEPT_ENTRIES = 40
export const PIECE_MS = 30_000
// The meter shows the peak distance from 128 over 60; a piece is worth
// sending when that peak distance reached 4, that is a level of 4/60.
export const AUDIBLE_LEVEL = 4 / 60

export function readEntries(value: unknown): RecorderEntry[] {
  if (!Array.isArray(value)) return []
  return value
    .filter((e): e is Record<string, unknown> => !!e && typeof e === 'object' && !Array.isArray(e))
    .map((e) => ({
      id: typeof e.id === 'string' ? e.id : '',
      title: typeof e.title === 'string' ? e.title : '',
      at: typeof e.at === 'string' ? e.at : '',
      lines: Array.isArray(e.lines)
        ? e.lines
            .filter((l): l is TranscriptLine => !!l && typeof l.text === 'string' && typeof l.t === 'number')
            .map((l) => ({ t: l.t, text: l.text }))
        : [],
      notes: typeof e.notes === 'string' ? e.notes : '',
    }))
}

export function withEntry(list: RecorderEntry[], entry: RecorderEntry): RecorderEntry[] {
  const copy = { ...entry, lines: entry.lines.map((l) => ({ ...l })) }
  const at = list.findIndex((e) => e.id === entry.id)
  const next = at >= 0 ? list.map((e, i) => (i === at ? copy : e)) : [copy, ...list]
  return next.slice(0, KEPT_ENTRIES)
}

export function mmss(secs: number): string {
  const s = Math.max(0, Math.floor(secs))
  return `${String(Math.floor(s / 60)).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`
}

export function addLine(lines: TranscriptLine[], line: TranscriptLine): TranscriptLine[] {
  return [...lines, line].sort((a, b) => a.t - b.t)
}

export function transcriptText(lines: TranscriptLine[]): string {
  return lines.map((l) => `[${mmss(l.t)}] ${l.text}`).join('\n')
}

export function wordCount(lines: TranscriptLine[]): number {
  return lines.reduce((n, l) => n + l.text.split(/\s+/).filter((w) => w).length, 0)
}

export function notesFileText(title: string, notes: string, lines: TranscriptLine[]): string {
  return `# ${title}\n\n${notes ? `${notes}\n\n` : ''}## Transcript\n\n${transcriptText(lines)}\n`
}

export function newEntry(start: Date): RecorderEntry {
  const when = start.toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' })
  return { id: `n${start.getTime()}`, title: `Recording ${when}`, at: start.toISOString(), lines: [], notes: '' }
}

// A stopped piece goes to transcription when it was not silent, holds data
// and lasted more than a second.
export function pieceWorthSending(peak: number, bytes: number, ms: number): boolean {
  return peak >= AUDIBLE_LEVEL && bytes > 0 && ms > 1000
}

// Peak distance of 8-bit waveform bytes from 128, as a level of at most 1.
export function levelOf(wave: Uint8Array): number {
  let peak = 0
  for (const b of wave) peak = Math.max(peak, Math.abs(b - 128))
  return Math.min(1, peak / 60)
}

export function entryLength(e: RecorderEntry): string {
  return e.lines.length ? `${mmss(e.lines[e.lines.length - 1].t + 30)} · ` : ''
}
