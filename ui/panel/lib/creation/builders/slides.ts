import PptxGenJS from 'pptxgenjs'
import type { SlidesContent } from '../kinds'
import { ACCENT, FOOT, LIGHT, NAVY, OFFICE_FONT } from './theme'

const TITLE_FONT = 'Segoe UI Semibold'

export async function makeSlides(record: SlidesContent): Promise<Uint8Array> {
  const pres = new PptxGenJS()
  pres.layout = 'LAYOUT_WIDE'
  pres.title = record.title
  pres.company = 'Mentovo'
  pres.author = 'Mentovo'
  pres.defineSlideMaster({
    title: 'KARV',
    background: { color: NAVY },
    objects: [
      { rect: { x: 0, y: 0, w: 0.12, h: 7.5, fill: { color: ACCENT } } },
      {
        text: {
          text: 'Mentovo',
          options: { x: 11.3, y: 7, w: 1.8, h: 0.3, fontSize: 9, color: FOOT, align: 'right', fontFace: OFFICE_FONT },
        },
      },
    ],
    slideNumber: { x: 0.5, y: 7, w: 0.6, h: 0.3, fontSize: 9, color: FOOT, fontFace: OFFICE_FONT },
  })
  const cover = pres.addSlide({ masterName: 'KARV' })
  cover.addText(record.title, {
    x: 0.8,
    y: 2.3,
    w: 11.7,
    h: 1.6,
    fontSize: 40,
    bold: true,
    color: 'FFFFFF',
    valign: 'bottom',
    fit: 'shrink',
    fontFace: TITLE_FONT,
  })
  cover.addShape('rect', { x: 0.8, y: 4.05, w: 1.4, h: 0.07, fill: { color: ACCENT }, line: { color: ACCENT } })
  if (record.subtitle)
    cover.addText(record.subtitle, { x: 0.8, y: 4.3, w: 11.7, h: 1, fontSize: 18, color: LIGHT, valign: 'top', fontFace: OFFICE_FONT })
  for (const s of record.slides) {
    const slide = pres.addSlide({ masterName: 'KARV' })
    slide.addText(s.title || ' ', {
      x: 0.7,
      y: 0.45,
      w: 11.9,
      h: 1,
      fontSize: 30,
      bold: true,
      color: 'FFFFFF',
      fit: 'shrink',
      fontFace: TITLE_FONT,
    })
    slide.addShape('rect', { x: 0.7, y: 1.45, w: 1, h: 0.06, fill: { color: ACCENT }, line: { color: ACCENT } })
    if (s.bullets.length) {
      const size = s.bullets.length > 5 ? 18 : 22
      slide.addText(
        s.bullets.map((b) => ({ text: b, options: { bullet: { code: '25CF', indent: 22 }, paraSpaceAfter: 10, breakLine: true } })),
        { x: 0.7, y: 1.8, w: 11.9, h: 5, fontSize: size, color: 'E6EAF7', valign: 'top', fit: 'shrink', fontFace: OFFICE_FONT },
      )
    }
    if (s.notes) slide.addNotes(s.notes)
  }
  const out = await pres.write({ outputType: 'uint8array' })
  return out as Uint8Array
}
