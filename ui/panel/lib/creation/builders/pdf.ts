import { PDFDocument, StandardFonts, type PDFFont, type PDFPage } from 'pdf-lib'
import type { DocContent, Section, TableContent } from '../kinds'
import { ACCENT, INK, LIGHT, MUTED, NAVY, RULE } from './theme'
import { colour, pdfText, wrap } from './pdfText'

const W = 595.28
const H = 841.89
const M = 50
const TEXT_W = W - 2 * M
const RIGHT = W - M

type Variant = 'report' | 'worksheet' | 'notes'

// Writes top-down; `y` is the distance from the page top to the next line's top.
class Writer {
  page!: PDFPage
  y = 0
  question = 0

  constructor(
    readonly doc: PDFDocument,
    readonly font: PDFFont,
    readonly bold: PDFFont,
  ) {}

  newPage(): void {
    this.page = this.doc.addPage([W, H])
    this.y = M
  }

  ensure(need: number): void {
    if (this.y + need > H - 60) this.newPage()
  }

  text(text: string, x: number, size: number, font: PDFFont, hex: string): void {
    this.page.drawText(text, { x, y: H - this.y - size, size, font, color: colour(hex) })
  }

  lines(lines: string[], x: number, size: number, font: PDFFont, hex: string, step: number): void {
    for (const line of lines) {
      this.ensure(step)
      this.text(line, x, size, font, hex)
      this.y += step
    }
  }

  rule(x1: number, x2: number, thickness: number, hex: string): void {
    this.page.drawLine({ start: { x: x1, y: H - this.y }, end: { x: x2, y: H - this.y }, thickness, color: colour(hex) })
  }
}

function header(w: Writer, doc: DocContent, variant: Variant): void {
  const notes = variant === 'notes'
  const band = notes ? 70 : 110
  const size = notes ? 18 : 24
  w.page.drawRectangle({ x: 0, y: H - band, width: W, height: band, color: colour(NAVY) })
  w.page.drawRectangle({ x: 0, y: H - band - 4, width: W, height: 4, color: colour(ACCENT) })
  const first = notes ? 22 : 34
  wrap(doc.title, w.bold, size, TEXT_W)
    .slice(0, 2)
    .forEach((line, i) => {
      w.page.drawText(line, { x: M, y: H - first - i * (size + 6), size, font: w.bold, color: colour('FFFFFF') })
    })
  if (!notes && doc.subtitle) {
    const line = wrap(doc.subtitle, w.font, 11, TEXT_W)[0] ?? ''
    w.page.drawText(line, { x: M, y: H - band + 16, size: 11, font: w.font, color: colour(LIGHT) })
  }
  w.y = band + 30
  if (variant === 'worksheet') {
    w.text('Name: ______________________________        Date: ______________', M, 11, w.font, MUTED)
    w.y += 11 + 34
  }
}

function heading(w: Writer, text: string): void {
  w.ensure(40)
  w.y += 6
  w.lines(wrap(text, w.bold, 14, TEXT_W), M, 14, w.bold, NAVY, 20)
  w.page.drawRectangle({ x: M, y: H - w.y - 2, width: 36, height: 2, color: colour(ACCENT) })
  w.y += 2 + 8
}

function bullets(w: Writer, items: string[]): void {
  for (const item of items) {
    wrap(item, w.font, 11, TEXT_W - 16).forEach((line, i) => {
      w.ensure(15)
      if (i === 0) w.page.drawCircle({ x: 54, y: H - w.y - 7, size: 2.2, color: colour(ACCENT) })
      w.text(line, 66, 11, w.font, INK)
      w.y += 15
    })
    w.y += 2
  }
}

function questions(w: Writer, items: string[]): void {
  for (const item of items) {
    const lines = wrap(item, w.font, 11, TEXT_W - 22)
    w.ensure(lines.length * 15 + 40 + 12)
    w.question += 1
    w.text(`${w.question}.`, M, 11, w.bold, ACCENT)
    w.lines(lines, 72, 11, w.font, INK, 15)
    for (let i = 0; i < 2; i++) {
      w.y += 20
      w.rule(72, RIGHT, 0.6, RULE)
    }
    w.y += 12
  }
}

function table(w: Writer, t: TableContent): void {
  const n = t.columns.length
  const cw = TEXT_W / n
  const size = n > 6 ? 8 : 10
  w.y += 4
  const rows = [t.columns, ...t.rows]
  rows.forEach((row, r) => {
    const font = r === 0 ? w.bold : w.font
    const cells = row.map((c) => wrap(c, font, size, cw - 10))
    const h = Math.max(...cells.map((c) => c.length)) * (size + 3) + 10
    w.ensure(h)
    cells.forEach((lines, i) => {
      const x = M + i * cw
      w.page.drawRectangle({
        x,
        y: H - w.y - h,
        width: cw,
        height: h,
        color: r === 0 ? colour(NAVY) : undefined,
        borderColor: colour(RULE),
        borderWidth: 0.5,
      })
      lines.forEach((line, j) => {
        w.page.drawText(line, { x: x + 5, y: H - w.y - 5 - size - j * (size + 3), size, font, color: colour(r === 0 ? 'FFFFFF' : INK) })
      })
    })
    w.y += h
  })
  w.y += 10
}

function section(w: Writer, s: Section): void {
  if (s.heading) heading(w, s.heading)
  for (const p of s.paragraphs) {
    w.lines(wrap(p, w.font, 11, TEXT_W), M, 11, w.font, INK, 15)
    w.y += 6
  }
  bullets(w, s.bullets)
  questions(w, s.questions)
  if (s.table) table(w, s.table)
  w.y += 8
}

function footers(doc: PDFDocument, font: PDFFont): void {
  const pages = doc.getPages()
  pages.forEach((page, i) => {
    const c = colour(MUTED)
    page.drawText('Made with Mentovo', { x: M, y: 30, size: 8, font, color: c })
    const label = `${i + 1} / ${pages.length}`
    page.drawText(label, { x: RIGHT - font.widthOfTextAtSize(label, 8), y: 30, size: 8, font, color: c })
  })
}

export async function makePdf(record: DocContent, variant: Variant = 'report'): Promise<Uint8Array> {
  const doc = await PDFDocument.create()
  doc.setTitle(pdfText(record.title))
  doc.setCreator('Mentovo')
  doc.setProducer('Mentovo')
  const w = new Writer(doc, await doc.embedFont(StandardFonts.Helvetica), await doc.embedFont(StandardFonts.HelveticaBold))
  w.newPage()
  header(w, record, variant)
  for (const s of record.sections) section(w, s)
  footers(doc, w.font)
  return doc.save()
}
