import { PDFDocument, StandardFonts, type PDFFont, type PDFPage } from 'pdf-lib'
import type { CertificateContent } from '../kinds'
import { ACCENT, CERT_LINE, LIGHT, NAVY, PALE } from './theme'
import { colour, pdfText, wrap } from './pdfText'

const W = 841.89
const H = 595.28

// Draws up to three centred lines from the first baseline down; gives the baseline after the last.
function centred(page: PDFPage, text: string, baseline: number, size: number, font: PDFFont, hex: string): number {
  let y = baseline
  for (const line of wrap(text, font, size, W - 160).slice(0, 3)) {
    page.drawText(line, { x: (W - font.widthOfTextAtSize(line, size)) / 2, y, size, font, color: colour(hex) })
    y -= size + 8
  }
  return y
}

export async function makeCertificate(record: CertificateContent): Promise<Uint8Array> {
  const doc = await PDFDocument.create()
  doc.setTitle(pdfText(`${record.title} - ${record.recipient}`))
  doc.setCreator('Mentovo')
  doc.setProducer('Mentovo')
  doc.setSubject(CERT_LINE)
  const font = await doc.embedFont(StandardFonts.Helvetica)
  const bold = await doc.embedFont(StandardFonts.HelveticaBold)
  const page = doc.addPage([W, H])
  page.drawRectangle({ x: 0, y: 0, width: W, height: H, color: colour(NAVY) })
  page.drawRectangle({ x: 24, y: 24, width: W - 48, height: H - 48, borderColor: colour(ACCENT), borderWidth: 2 })
  page.drawRectangle({ x: 32, y: 32, width: W - 64, height: H - 64, borderColor: colour('2A3355'), borderWidth: 0.8 })
  centred(page, 'MENTOVO', 505.28, 12, bold, ACCENT)
  centred(page, record.title, 455.28, 34, bold, 'FFFFFF')
  centred(page, 'This certifies that', 395.28, 13, font, LIGHT)
  const after = centred(page, record.recipient || ' ', 340.28, 30, bold, 'FFFFFF')
  page.drawRectangle({ x: (W - 300) / 2, y: Math.min(327.28, after) + 18, width: 300, height: 1.5, color: colour(ACCENT) })
  centred(page, record.achievement, 275.28, 14, font, PALE)
  const date = pdfText(`Date: ${record.date}`)
  const issuer = pdfText(`Issued by: ${record.issuer}`)
  page.drawText(date, { x: 90, y: 110, size: 12, font, color: colour(PALE) })
  page.drawText(issuer, { x: W - 90 - font.widthOfTextAtSize(issuer, 12), y: 110, size: 12, font, color: colour(PALE) })
  const line = CERT_LINE
  page.drawText(line, { x: (W - bold.widthOfTextAtSize(line, 10)) / 2, y: 62, size: 10, font: bold, color: colour(ACCENT) })
  return doc.save()
}
