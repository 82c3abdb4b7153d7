// Files dropped, pasted or chosen on the studio: decks, PDFs, pictures and
// text become board content; each file is handled alone.

import { type EmbedItem, EMBED_SIZES, type ImageItem, type Item, type Point, type TextItem, newId } from './items'

export type FileKind = 'pptx' | 'save-as' | 'pdf' | 'picture' | 'text' | 'other'

export function fileKind(name: string, type: string): FileKind {
  const lower = name.toLowerCase()
  if (lower.endsWith('.pptx')) return 'pptx'
  if (/\.(ppt|pptm|key|odp)$/.test(lower)) return 'save-as'
  if (type === 'application/pdf' || lower.endsWith('.pdf')) return 'pdf'
  if (type.startsWith('image/')) return 'picture'
  if (type.startsWith('text/') || /\.(txt|md|csv)$/.test(lower)) return 'text'
  return 'other'
}

export const ACCEPTED = 'application/pdf,image/*,.pptx,.txt,.md,.csv'
export const couldNotOpen = (name: string) => `Couldn't open ${name}.`
export const saveAsFirst = (name: string) => `${name}: save it as .pptx or PDF first, then drop it here.`
export const cannotOpen = (name: string) => `${name}: I can open PowerPoint (.pptx), PDFs, pictures and text files.`
export const opening = (name: string) => `Opening ${name}…`
export const building = (what: 'slide' | 'page', n: number, total: number) => `Building your 3D presentation… ${what} ${n} of ${total}`

export interface FileHost {
  status(text: string): void
  notice(text: string): void
  freeSpace(w: number, h: number): Point
  addEmbed(embed: EmbedItem): void
  // One change (one undo step); selects the last and shows the first.
  addItems(items: Item[]): void
  color(): string
}

export interface Readers {
  deck(file: File, progress: (n: number, total: number) => void): Promise<{ title: string; slides: string[] }>
  pdf(file: File, progress: (n: number, total: number) => void): Promise<{ src: string; w: number; h: number }[]>
  picture(file: File): Promise<{ src: string; w: number; h: number }>
}

export function deckEmbed(title: string, slides: string[], file: string, at: Point): EmbedItem {
  const [w, h] = EMBED_SIZES.deck
  return { id: newId(), kind: 'embed', type: 'deck', x: at[0], y: at[1], w, h, title, slides, file }
}

export async function addFiles(files: File[], point: Point | null, host: FileHost, read: Readers): Promise<void> {
  const start = point ?? host.freeSpace(720, 480)
  const x = start[0]
  let y = start[1]
  const made: Item[] = []
  for (const file of files) {
    const name = file.name
    try {
      switch (fileKind(name, file.type)) {
        case 'pptx': {
          host.status(opening(name))
          const deck = await read.deck(file, (n, total) => host.status(building('slide', n, total)))
          host.addEmbed(deckEmbed(deck.title, deck.slides, name, host.freeSpace(...EMBED_SIZES.deck)))
          break
        }
        case 'save-as':
          host.notice(saveAsFirst(name))
          break
        case 'pdf': {
          host.status(opening(name))
          const pages = await read.pdf(file, (n, total) => host.status(building('page', n, total)))
          if (!pages.length) throw new Error('no pages')
          if (pages.length > 1) {
            const title = name.replace(/\.pdf$/i, '')
            host.addEmbed(
              deckEmbed(
                title,
                pages.map((p) => p.src),
                name,
                host.freeSpace(...EMBED_SIZES.deck),
              ),
            )
          } else {
            const [p] = pages
            const h = (720 * p.h) / p.w
            made.push({ id: newId(), kind: 'image', x, y, w: 720, h, src: p.src, name } satisfies ImageItem)
            y += h + 24
          }
          break
        }
        case 'picture': {
          const pic = await read.picture(file)
          const k = Math.min(1, 720 / pic.w)
          made.push({ id: newId(), kind: 'image', x, y, w: pic.w * k, h: pic.h * k, src: pic.src, name } satisfies ImageItem)
          y += pic.h * k + 24
          break
        }
        case 'text': {
          const text = Array.from(await file.text())
            .slice(0, 4000)
            .join('')
          made.push({ id: newId(), kind: 'text', x, y, text, size: 18, color: host.color() } satisfies TextItem)
          y += 24 * text.split('\n').length + 24
          break
        }
        default:
          host.notice(cannotOpen(name))
      }
    } catch {
      host.notice(couldNotOpen(name))
    }
  }
  host.status('')
  if (made.length) host.addItems(made)
}

// A deck's pages laid on the board as pictures, three to a row.
export function layFlat(deck: EmbedItem): ImageItem[] {
  return (deck.slides ?? []).map((src, i) => ({
    id: newId(),
    kind: 'image',
    x: deck.x + (i % 3) * 600,
    y: deck.y + Math.floor(i / 3) * 360,
    w: 560,
    h: 315,
    src,
    name: `${deck.title} · ${i + 1}`,
  }))
}
