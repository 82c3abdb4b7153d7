// What a .pptx deck says: its slides in order, each with its title, its
// bullets and its first picture. Painting the slides is slidePaint.ts.

import { attribute, scanXml } from './xmlScan'
import { FileTooLarge, InflateBudget, PICTURE_CAP, XML_CAP, readEntry, zipEntries, type ZipEntry } from './zip'

export const MAX_SLIDES = 80

export interface SlideText {
  title: string
  bullets: string[]
}
export interface SlideRead extends SlideText {
  image: Blob | null
  n: number
  total: number
}

// &amp; last, so "&amp;lt;" stays the four characters "&lt;".
export function decodeEntities(text: string): string {
  return text
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"')
    .replace(/&apos;/g, "'")
    .replace(/&#(x?)([0-9a-fA-F]+);/g, (all, hex: string, n: string) => {
      const code = parseInt(n, hex ? 16 : 10)
      return Number.isFinite(code) && code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : all
    })
    .replace(/&amp;/g, '&')
}

// The slide entries in the deck's order: slide2 before slide10.
export function slideNames(names: Iterable<string>): string[] {
  const found: [number, string][] = []
  for (const name of names) {
    const m = /^ppt\/slides\/slide(\d+)\.xml$/.exec(name)
    if (m) found.push([Number(m[1]), name])
  }
  return found
    .sort((a, b) => a[0] - b[0])
    .slice(0, MAX_SLIDES)
    .map(([, name]) => name)
}

// Placeholders the slide master fills in (slide number, date, footer) and
// fields whose text is worked out when shown: not what the slide says.
const SKIPPED_PLACEHOLDERS = new Set(['sldNum', 'dt', 'ftr'])
const skippedField = (type: string | null) => type !== null && (type === 'slidenum' || type.startsWith('datetime'))

interface ShapeRead {
  placeholder: string | null
  paragraphs: string[]
}

// Every shape (p:sp) in order with its placeholder type and the text of its
// paragraphs (a:p), each the runs' texts (a:t) joined, decoded and trimmed.
function shapes(xml: string): ShapeRead[] {
  const out: ShapeRead[] = []
  let shape: ShapeRead | null = null
  let para: string[] | null = null
  let run: string | null = null
  let inSkippedField = false
  scanXml(xml, {
    tag({ name, close, selfClose, attrs }) {
      const opens = !close && !selfClose
      if (name === 'p:sp') {
        if (close && shape) out.push(shape)
        shape = opens ? { placeholder: null, paragraphs: [] } : null
        para = run = null
      } else if (!shape) {
        return
      } else if (name === 'p:ph' && !close) {
        shape.placeholder = attribute(attrs, 'type')
      } else if (name === 'a:p') {
        const text = close && para ? para.join('').trim() : ''
        if (text) shape.paragraphs.push(text)
        para = opens ? [] : null
        run = null
      } else if (name === 'a:fld') {
        inSkippedField = opens && skippedField(attribute(attrs, 'type'))
      } else if (name === 'a:t' && para) {
        if (close && run !== null && !inSkippedField) para.push(decodeEntities(run))
        run = opens ? '' : null
      }
    },
    text(raw) {
      if (run !== null) run += raw
    },
  })
  return out
}

export function slideText(xml: string): SlideText {
  let title: string | null = null
  const bullets: string[] = []
  for (const { placeholder, paragraphs } of shapes(xml)) {
    if (placeholder !== null && SKIPPED_PLACEHOLDERS.has(placeholder)) continue
    const isTitle = placeholder === 'title' || placeholder === 'ctrTitle'
    if (isTitle && title === null) title = paragraphs.join(' ')
    else bullets.push(...paragraphs)
  }
  if (title === null) title = bullets.shift() ?? ''
  return { title, bullets }
}

// The first picture a slide's relationships point at.
export function firstPicture(rels: string): string | null {
  for (const m of rels.matchAll(/Target="\.\.\/media\/([^"]+)"/g)) {
    if (/\.(png|jpe?g|gif|webp)$/i.test(m[1])) return `ppt/media/${m[1]}`
  }
  return null
}

const PICTURE_TYPES: Record<string, string> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  gif: 'image/gif',
  webp: 'image/webp',
}

export async function readSlides(bytes: Uint8Array): Promise<SlideRead[]> {
  const entries = zipEntries(bytes)
  const names = slideNames(entries.keys())
  if (!names.length) throw new Error('no slides')
  const budget = new InflateBudget()
  const text = async (e: ZipEntry) => new TextDecoder().decode(await readEntry(bytes, e, XML_CAP, budget))
  // A picture shown on many slides (a logo) is read and held once.
  const pictures = new Map<ZipEntry, Promise<Blob>>()
  const picture = (entry: ZipEntry) => {
    let blob = pictures.get(entry)
    if (!blob) {
      const type = PICTURE_TYPES[entry.name.split('.').pop()!.toLowerCase()]
      blob = readEntry(bytes, entry, PICTURE_CAP, budget).then((data) => new Blob([data as BlobPart], { type }))
      pictures.set(entry, blob)
    }
    return blob
  }
  const slides: SlideRead[] = []
  for (const [i, name] of names.entries()) {
    const { title, bullets } = slideText(await text(entries.get(name)!))
    let image: Blob | null = null
    const rels = entries.get(name.replace('ppt/slides/', 'ppt/slides/_rels/') + '.rels')
    try {
      const media = rels ? firstPicture(await text(rels)) : null
      const entry = media ? entries.get(media) : undefined
      if (entry) image = await picture(entry)
    } catch (e) {
      if (e instanceof FileTooLarge) throw e
      image = null
    }
    slides.push({ title, bullets, image, n: i + 1, total: names.length })
  }
  return slides
}

export function deckTitle(slides: SlideText[], fileName: string): string {
  return slides[0]?.title || fileName.replace(/\.pptx$/i, '')
}
