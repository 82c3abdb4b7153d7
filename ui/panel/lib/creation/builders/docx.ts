import {
  AlignmentType,
  BorderStyle,
  Document,
  Footer,
  HeadingLevel,
  LevelFormat,
  Packer,
  Paragraph,
  ShadingType,
  Table,
  TableCell,
  TableRow,
  TextRun,
  WidthType,
} from 'docx'
import type { DocContent, Section, TableContent } from '../kinds'
import { ACCENT, FOOT, MUTED, NAVY, OFFICE_FONT, RULE } from './theme'

const border = { style: BorderStyle.SINGLE, size: 4, color: RULE }
const margins = { top: 60, bottom: 60, left: 100, right: 100 }

function tableOf(t: TableContent): Table {
  const cell = (text: string, head: boolean) =>
    new TableCell({
      margins,
      shading: head ? { type: ShadingType.SOLID, color: NAVY, fill: NAVY } : undefined,
      children: [new Paragraph({ children: [new TextRun({ text, bold: head, color: head ? 'FFFFFF' : undefined })] })],
    })
  return new Table({
    width: { size: 100, type: WidthType.PERCENTAGE },
    borders: { top: border, bottom: border, left: border, right: border, insideHorizontal: border, insideVertical: border },
    rows: [
      new TableRow({ tableHeader: true, children: t.columns.map((c) => cell(c, true)) }),
      ...t.rows.map((r) => new TableRow({ children: r.map((c) => cell(c, false)) })),
    ],
  })
}

function sectionBlocks(s: Section): (Paragraph | Table)[] {
  const out: (Paragraph | Table)[] = []
  if (s.heading)
    out.push(
      new Paragraph({
        heading: HeadingLevel.HEADING_1,
        border: { bottom: { style: BorderStyle.SINGLE, size: 8, space: 2, color: ACCENT } },
        children: [new TextRun({ text: s.heading, color: NAVY })],
      }),
    )
  for (const p of s.paragraphs) out.push(new Paragraph({ spacing: { after: 120 }, children: [new TextRun(p)] }))
  for (const b of s.bullets) out.push(new Paragraph({ numbering: { reference: 'qev-bullets', level: 0 }, children: [new TextRun(b)] }))
  for (const q of s.questions) {
    out.push(new Paragraph({ numbering: { reference: 'qev-questions', level: 0 }, spacing: { before: 120 }, children: [new TextRun(q)] }))
    out.push(new Paragraph({ spacing: { after: 120 }, children: [new TextRun({ text: '_'.repeat(70), color: 'B0B7C9' })] }))
  }
  if (s.table) out.push(tableOf(s.table), new Paragraph({}))
  return out
}

export async function makeDocx(record: DocContent): Promise<Uint8Array> {
  const children: (Paragraph | Table)[] = [
    new Paragraph({ heading: HeadingLevel.TITLE, children: [new TextRun({ text: record.title, color: NAVY, bold: true })] }),
  ]
  if (record.subtitle)
    children.push(
      new Paragraph({ spacing: { after: 240 }, children: [new TextRun({ text: record.subtitle, italics: true, color: MUTED })] }),
    )
  for (const s of record.sections) children.push(...sectionBlocks(s))
  const doc = new Document({
    creator: 'Mentovo',
    title: record.title,
    description: 'Made with Mentovo',
    styles: { default: { document: { run: { font: OFFICE_FONT, size: 22 } } } },
    numbering: {
      config: [
        {
          reference: 'qev-bullets',
          levels: [{ level: 0, format: LevelFormat.BULLET, text: '•', style: { paragraph: { indent: { left: 540, hanging: 260 } } } }],
        },
        {
          reference: 'qev-questions',
          levels: [{ level: 0, format: LevelFormat.DECIMAL, text: '%1.', style: { paragraph: { indent: { left: 540, hanging: 360 } } } }],
        },
      ],
    },
    sections: [
      {
        footers: {
          default: new Footer({
            children: [
              new Paragraph({
                alignment: AlignmentType.RIGHT,
                children: [new TextRun({ text: 'Made with Mentovo', size: 16, color: FOOT })],
              }),
            ],
          }),
        },
        children,
      },
    ],
  })
  return new Uint8Array(await Packer.toArrayBuffer(doc))
}
