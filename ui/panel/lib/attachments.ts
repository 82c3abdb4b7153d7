import type { Attachment } from './state'

export const MAX_FILES = 4
const MAX_PDF_BYTES = 3_300_000
const MAX_TEXT_BYTES = 400_000
const MAX_TEXT_CHARS = 30_000
const TEXT_EXT = 'txt md csv json log htm html xml js ts py java c cpp cs rs go php sql yml yaml'.split(' ')

export interface PickedFile {
  name: string
  type: string
  size: number
}

export type FileSort = 'image' | 'video' | 'pdf' | 'text' | 'other'

export function sortOf(f: PickedFile): FileSort {
  const ext = f.name.includes('.') ? f.name.split('.').pop()!.toLowerCase() : ''
  if (f.type.startsWith('image/')) return 'image'
  if (f.type.startsWith('video/')) return 'video'
  if (f.type === 'application/pdf' || ext === 'pdf') return 'pdf'
  if (f.type.startsWith('text/') || TEXT_EXT.includes(ext)) return 'text'
  return 'other'
}

export interface Readers<F extends PickedFile> {
  image: (f: F) => Promise<Attachment>
  video: (f: F) => Promise<Attachment>
  base64: (f: F) => Promise<string>
  text: (f: F) => Promise<string>
  progress: (message: string) => void
}

export function cutText(text: string): string {
  const chars = Array.from(text)
  return chars.length > MAX_TEXT_CHARS ? chars.slice(0, MAX_TEXT_CHARS).join('') : text
}

// Each file is read in turn; a problem is shown in the message and the file is never sent.
export async function prepareAttachments<F extends PickedFile>(
  files: F[],
  current: Attachment[],
  read: Readers<F>,
): Promise<{ added: Attachment[]; message: string }> {
  const added: Attachment[] = []
  let message = ''
  for (const f of files) {
    if (current.length + added.length >= MAX_FILES) {
      message = 'Up to 4 files at a time.'
      break
    }
    try {
      switch (sortOf(f)) {
        case 'image':
          added.push(await read.image(f))
          break
        case 'video':
          read.progress(`Reading ${f.name}…`)
          added.push(await read.video(f))
          break
        case 'pdf':
          if (f.size > MAX_PDF_BYTES) message = `${f.name} is over 3 MB. Drop it on the whiteboard instead: it opens there page by page.`
          else added.push({ kind: 'pdf', name: f.name, mime: 'application/pdf', data: await read.base64(f) })
          break
        case 'text':
          if (f.size > MAX_TEXT_BYTES) message = `${f.name} is too long. Send a part of it.`
          else added.push({ kind: 'text', name: f.name, text: cutText(await read.text(f)) })
          break
        default:
          message = `${f.name}: I can read photos, videos, PDFs and text files.`
      }
    } catch (err) {
      message = typeof err === 'string' && err ? err : err instanceof Error && err.message ? err.message : `Couldn't open ${f.name}.`
    }
  }
  return { added, message }
}

export function fitWithin(w: number, h: number, max = 1568): { w: number; h: number } {
  const scale = Math.min(1, max / Math.max(w, h))
  return { w: Math.max(1, Math.round(w * scale)), h: Math.max(1, Math.round(h * scale)) }
}

export function sheetTimes(duration: number): number[] {
  return Array.from({ length: 6 }, (_, i) => Math.min(duration - 0.05, (duration * (i + 0.5)) / 6))
}

export function cellLabel(i: number, t: number): string {
  const s = Math.max(0, Math.floor(t))
  return `${i + 1} · ${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`
}
