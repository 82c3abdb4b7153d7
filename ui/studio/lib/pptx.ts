// What a .pptx deck says: its slides in order, each with its title, its
// bullets and its first picture. Painting the slides is slidePaint.ts.

import { PICTURE_CAP, XML_CAP, readEntry, zipEntries, type ZipEntry } from './zip'

export const MAX_SLIDES = 80

export interface SlideText { title: string; bullets: string[] }
export interface SlideRead extends SlideText { image: Blob | null; n: number; total: number }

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
  return found.sort((a, b) => a[0] - b[0]).slice(0, MAX_SLIDES).map(([, name]) => name)
}

function paragraphs(shape: string): string[] {
  const out: string[] = []
  for (const p of shape.match(/<a:p[\s>][\s\S]*?<\/a:p>/g) ?? []) {
    const runs = [...p.matchAll(/<a:t(?:\s[^>]*)?>([\s\S]*?)<\/a:t>/g)].map((m) => decodeEntities(m[1]))
    const text = runs.join('').trim()
    if (text) out.push(text)
  }
  return out
}

export function slideText(xml: string): SlideText {
  let title: string | null = null
  const bullets: string[] = []
  for (const shape of xml.match(/<p:sp[\s>][\s\S]*?<\/p:sp>/g) ?? []) {
    const texts = paragraphs(shape)
    const isTitle = /<p:ph\b[^>]*\btype="(title|ctrTitle)"/.test(shape)
    if (isTitle && title === null) title = texts.join(' ')
    else bullets.push(...texts)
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

const PICTURE_TYPES: Record<string, string> = { png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp' }

export async function readSlides(bytes: Uint8Array): Promise<SlideRead[]> {
  const entries = zipEntries(bytes)
  const names = slideNames(entries.keys())
  if (!names.length) throw new Error('no slides')
  const text = async (e: ZipEntry) => new TextDecoder().decode(await readEntry(bytes, e, XML_CAP))
  const slides: SlideRead[] = []
  for (const [i, name] of names.entries()) {
    const { title, bullets } = slideText(await text(entries.get(name)!))
    let image: Blob | null = null
    const rels = entries.get(name.replace('ppt/slides/', 'ppt/slides/_rels/') + '.rels')
    try {
      const media = rels ? firstPicture(await text(rels)) : null
      const entry = media ? entries.get(media) : undefined
      if (entry) {
        const ext = entry.name.split('.').pop()!.toLowerCase()
        image = new Blob([(await readEntry(bytes, entry, PICTURE_CAP)) as BlobPart], { type: PICTURE_TYPES[ext] })
      }
    } catch {
      image = null
    }
    slides.push({ title, bullets, image, n: i + 1, total: names.length })
  }
  return slides
}

export function deckTitle(slides: SlideText[], fileName: string): string {
  return slides[0]?.title || fileName.replace(/\.pptx$/i, '')
}
