// Builds every kind from the fixture replies through the same path the panel
// takes, checks what each file holds, and leaves the files in
// MENTOVO_DOCS_OUT for the conversion check when that is set.
import { execFileSync } from 'node:child_process'
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import ExcelJS from 'exceljs'
import JSZip from 'jszip'
import { PDFDocument } from 'pdf-lib'
import { describe, expect, it } from 'vitest'
import { buildCreationFile, bytesToBase64 } from '../../panel/lib/creation/build'
import { checkCreation } from '../../panel/lib/creation/clean'
import { pdfText } from '../../panel/lib/creation/builders/pdfText'
import { sheetName } from '../../panel/lib/creation/builders/xlsx'
import { replies } from './creation_fixtures'

const out = process.env.MENTOVO_DOCS_OUT

async function build(kind: string) {
  const checked = checkCreation(kind, replies[kind])
  if (!checked.ok) throw new Error(checked.error)
  const file = await buildCreationFile(kind, checked.data)
  if (out) {
    mkdirSync(out, { recursive: true })
    writeFileSync(join(out, `${kind}.${file.ext}`), file.bytes)
  }
  return file
}

// Every XML part of an office file through expat, the parser office suites
// are as strict as; the names of the parts that fail.
const EXPAT = `
import sys, zipfile, xml.parsers.expat
bad = []
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in z.namelist():
        if not name.endswith(('.xml', '.rels')):
            continue
        try:
            xml.parsers.expat.ParserCreate().Parse(z.read(name), True)
        except xml.parsers.expat.ExpatError as e:
            bad.append(name + ': ' + str(e))
print('\\n'.join(bad))
`

function xmlFailures(bytes: Uint8Array): string {
  const dir = mkdtempSync(join(tmpdir(), 'mentovo-xml-'))
  try {
    const file = join(dir, 'file.zip')
    writeFileSync(file, bytes)
    return execFileSync('python3', ['-c', EXPAT, file]).toString().trim()
  } finally {
    rmSync(dir, { recursive: true, force: true })
  }
}

const zipText = async (bytes: Uint8Array, path: string) => (await JSZip.loadAsync(bytes)).file(path)?.async('string') ?? ''

// The format libraries load on first use, slowly on a busy machine.
describe('document builders', { timeout: 30_000 }, () => {
  it.each([
    ['curly quotes and dashes', '“Hi” – it’s…', '"Hi" - it\'s...'],
    ['emoji become one ? per code point', 'a🌞b', 'a?b'],
    ['Windows-1252 extras stay', '€ • ™', '€ • ™'],
    ['tabs and arrows', 'a\tb→c', 'a b->c'],
    ['other scripts', 'CO₂', 'CO?'],
  ])('PDF text: %s', (_, text, want) => {
    expect(pdfText(text)).toBe(want)
  })

  it.each([
    ['Q1: Sales/Costs?', 'Q1 Sales Costs'],
    ['', 'Sheet'],
    ["[*?]'", 'Sheet'],
    ['x'.repeat(40), 'x'.repeat(31)],
  ])('worksheet name of %s', (title, want) => {
    expect(sheetName(title)).toBe(want)
  })

  it('a long report flows onto numbered pages and keeps its metadata', async () => {
    const file = await build('pdf-report')
    expect(file.mime).toBe('application/pdf')
    const pdf = await PDFDocument.load(file.bytes)
    expect(pdf.getPageCount()).toBeGreaterThan(2)
    expect(pdf.getTitle()).toBe('Renewable energy - "a short report" ?')
    expect(pdf.getCreator()).toBe('Mentovo')
  })

  it('every PDF kind builds', async () => {
    for (const kind of ['pdf-worksheet', 'pdf-notes', 'pdf-certificate']) {
      const file = await build(kind)
      expect(new TextDecoder().decode(file.bytes.slice(0, 5))).toBe('%PDF-')
    }
    const cert = await PDFDocument.load((await build('pdf-certificate')).bytes)
    expect(cert.getSubject()).toBe('Not an accredited qualification')
    expect(cert.getPage(0).getSize().width).toBeCloseTo(841.89)
  })

  it('the Word file numbers questions, sets its font and footer', async () => {
    const file = await build('docx')
    const body = await zipText(file.bytes, 'word/document.xml')
    expect(body).toContain('Letter to parents')
    expect(body).toContain('_'.repeat(70))
    expect(await zipText(file.bytes, 'word/numbering.xml')).toContain('%1.')
    expect(await zipText(file.bytes, 'word/styles.xml')).toContain('Segoe UI')
    expect(await zipText(file.bytes, 'docProps/core.xml')).toContain('Mentovo')
  })

  it('the spreadsheet keeps formulas, names its sheet and filters its header', async () => {
    const file = await build('xlsx')
    const book = new ExcelJS.Workbook()
    await book.xlsx.load(file.bytes.buffer as ArrayBuffer)
    const sheet = book.worksheets[0]
    expect(sheet.name).toBe('Q1 Sales Costs')
    expect(sheet.getCell('B5').formula).toBe('SUM(B2:B4)')
    expect(sheet.getCell('D3').formula).toBe('B3-C3')
    expect(sheet.getCell('B4').value).toBe(1300.5)
    expect(sheet.autoFilter).toBeTruthy()
    const bare = await buildCreationFile('xlsx', { title: 'x', columns: ['A'], rows: [] })
    expect(await zipText(bare.bytes, 'xl/worksheets/sheet1.xml')).not.toContain('autoFilter')
  })

  it('slides: a cover plus one per slide, smaller text past five bullets, notes kept', async () => {
    const file = await build('pptx')
    const zip = await JSZip.loadAsync(file.bytes)
    const slides = Object.keys(zip.files).filter((f) => /^ppt\/slides\/slide\d+\.xml$/.test(f))
    expect(slides.length).toBe(3)
    expect(await zipText(file.bytes, 'ppt/slides/slide2.xml')).toContain('sz="2200"')
    expect(await zipText(file.bytes, 'ppt/slides/slide3.xml')).toContain('sz="1800"')
    expect(Object.keys(zip.files).some((f) => f.startsWith('ppt/notesSlides/'))).toBe(true)
    const empty = await buildCreationFile('pptx', { title: 'Only a cover', subtitle: '', slides: [] })
    expect((await JSZip.loadAsync(empty.bytes)).file('ppt/slides/slide1.xml')).toBeTruthy()
  })

  // A record that never went through the cleaning (one kept from before) too.
  const HOSTILE = 'a\uFFFEb\uFFFFc\u0001d\u001Fe\uD800f\uDC00g\u000Bh\u000Ci\u{1F600}j\tk'
  it.each([
    [
      'docx',
      {
        title: HOSTILE,
        subtitle: HOSTILE,
        sections: [
          {
            heading: HOSTILE,
            paragraphs: [HOSTILE],
            bullets: [HOSTILE],
            questions: [HOSTILE],
            table: { columns: [HOSTILE], rows: [[HOSTILE]] },
          },
        ],
      },
    ],
    ['xlsx', { title: HOSTILE, columns: [HOSTILE, 'B'], rows: [[HOSTILE, 1]] }],
    ['pptx', { title: HOSTILE, subtitle: HOSTILE, slides: [{ title: HOSTILE, bullets: [HOSTILE], notes: HOSTILE }] }],
  ])('a %s built from text with characters XML forbids is well-formed XML', async (kind, record) => {
    const file = await buildCreationFile(kind, record)
    expect(xmlFailures(file.bytes)).toBe('')
    const text = (await JSZip.loadAsync(file.bytes)).files
    const parts = await Promise.all(Object.values(text).map((f) => f.async('string')))
    expect(parts.join('')).toContain('\u{1F600}j') // a real pair is kept
  })

  it('an unknown kind throws, and base64 matches Node across slice edges', async () => {
    await expect(buildCreationFile('odt', {})).rejects.toThrow('Unknown kind')
    const bytes = Uint8Array.from({ length: 70000 }, (_, i) => (i * 7) % 256)
    expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString('base64'))
  })
})
