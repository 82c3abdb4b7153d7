import { describe, expect, it } from 'vitest'
import { checkCreation, cleanCell, cleanFormula, cleanTable, cleanText, readCreationReply } from '../../panel/lib/creation/clean'
import type { DocContent, SheetContent, CertificateContent, SlidesContent } from '../../panel/lib/creation/kinds'

describe('cleanText', () => {
  it.each([
    ['numbers, booleans and others', 12.5, 500, '12.5'],
    ['true', true, 500, 'Yes'],
    ['false', false, 500, 'No'],
    ['infinity', Infinity, 500, ''],
    ['object', { a: 1 }, 500, ''],
    ['carriage returns', 'a\r\nb\rc', 500, 'a\nb\nc'],
    ['controls and marks', 'a\u0000b\u200Bc\u202Ed\uFEFFe\u007F', 500, 'abcde'],
    ['blank runs', 'a \t  b', 500, 'a b'],
    ['newline runs', 'a\n\n\n\nb', 500, 'a\n\nb'],
    ['trim', '  a  ', 500, 'a'],
    ['cut', 'abcdef', 4, 'abc…'],
    ['cut then trim', 'ab  cdef', 4, 'ab…'],
  ])('%s', (_, value, limit, want) => {
    expect(cleanText(value, limit)).toBe(want)
  })

  it('cuts a 600-character text in a 500 field to 499 plus an ellipsis', () => {
    const out = cleanText('x'.repeat(600))
    expect(out).toBe('x'.repeat(499) + '…')
  })

  it('never leaves half an emoji at the cut', () => {
    // The emoji's high surrogate sits exactly at the last kept unit.
    const out = cleanText('abc\u{1F600}def', 5)
    expect(out).toBe('abc…')
    expect(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])/.test(out)).toBe(false)
    expect(cleanText('ab\u{1F600}def', 5)).toBe('ab\u{1F600}…')
  })
})

describe('readCreationReply', () => {
  it.each([
    ['fenced with a tag', '```json\n{"title":"A"}\n```', { title: 'A' }],
    ['byte-order mark', '\uFEFF {"title":"A"}', { title: 'A' }],
    ['words around', 'Here you go: {"title":"A"} Enjoy!', { title: 'A' }],
    ['an object', { title: 'A' }, { title: 'A' }],
    ['an array', '[{"title":"A"}]', null],
    ['not json', 'no braces here', null],
    ['reversed braces', '} nothing {', null],
    ['a number', 42, null],
  ])('%s', (_, reply, want) => {
    expect(readCreationReply(reply)).toEqual(want)
  })
})

describe('cleanFormula and cleanCell', () => {
  it.each([
    ['=SUM(B2:B4)', 'SUM(B2:B4)'],
    ['  ==SUM(B2:B4) ', 'SUM(B2:B4)'],
    ['IF(A2>0;"yes";"no")', 'IF(A2>0;"yes";"no")'],
    ['SUM(B2:B4)*$C$1%', 'SUM(B2:B4)*$C$1%'],
    ['IF(A1="(", 1, 2)', 'IF(A1="(", 1, 2)'],
    ['HYPERLINK("http://x","y")', ''],
    ['importxml("a","b")', ''],
    ['IMPORTDATA ("a")', ''],
    ['REGISTER.ID("a")', ''],
    ['webservice("x")', ''],
    ['SUM((B2)', ''],
    ['SUM(B2))+(1', ''],
    ['"open', ''],
    ['Sheet2!A1', ''],
    ['A1{1}', ''],
    ['', ''],
    ['=', ''],
    ['1+' + '1'.repeat(298), '1+' + '1'.repeat(298)],
    ['1+' + '1'.repeat(299), ''],
  ])('%s', (input, want) => {
    expect(cleanFormula(input)).toBe(want)
  })

  it('keeps a word that only starts like a refused function', () => {
    expect(cleanFormula('CALLS+1')).toBe('CALLS+1')
    expect(cleanFormula('MYCALL(1)')).toBe('MYCALL(1)')
  })

  it.each([
    ['number', 3, 3],
    ['not finite', NaN, ''],
    ['boolean', false, false],
    ['formula string', ' =SUM(B2:B4)', { f: 'SUM(B2:B4)' }],
    ['formula object', { f: '=SUM(B2:B4)' }, { f: 'SUM(B2:B4)' }],
    ['formula key', { formula: 'MAX(A1:A3)' }, { f: 'MAX(A1:A3)' }],
    ['refused formula', { f: 'HYPERLINK("x")' }, ''],
    ['value object', { v: 4 }, 4],
    ['value key', { value: ' a  b ' }, 'a b'],
    ['string', 'text', 'text'],
    ['null', null, ''],
    ['array', [1], ''],
  ])('%s', (_, value, want) => {
    expect(cleanCell(value)).toEqual(want)
  })
})

describe('cleanTable', () => {
  it('names missing columns by position and pads rows', () => {
    expect(cleanTable({ columns: ['A', 'B'], rows: [['1', '2', '3', '4'], ['x']] })).toEqual({
      columns: ['A', 'B', 'Column 3', 'Column 4'],
      rows: [
        ['1', '2', '3', '4'],
        ['x', '', '', ''],
      ],
    })
  })

  it.each([
    ['no columns and no rows', { columns: [], rows: [] }, null],
    ['only empty rows and no names', { rows: [['', ' ']] }, null],
    ['names only', { columns: ['A'] }, { columns: ['A'], rows: [] }],
    ['cell objects', { rows: [[{ v: 2 }, { value: true }]] }, { columns: ['Column 1', 'Column 2'], rows: [['2', 'Yes']] }],
  ])('%s', (_, value, want) => {
    expect(cleanTable(value)).toEqual(want)
  })

  it('caps the width at 12 columns and 100 rows', () => {
    const t = cleanTable({ rows: Array.from({ length: 120 }, () => Array.from({ length: 20 }, () => 'c')) })
    expect(t?.columns.length).toBe(12)
    expect(t?.rows.length).toBe(100)
  })
})

describe('checkCreation', () => {
  const now = new Date('2026-03-04T10:00:00Z')

  it.each([
    ['PPTX', '{"slides":[{"title":"a"}]}', 'Pick what to make first.'],
    ['docx', 'sorry, I cannot', "The AI reply couldn't be read. Try again."],
    [
      'docx',
      '{"title":"T","sections":[{"heading":"","paragraphs":[""],"bullets":" "}]}',
      'The AI sent back an empty result. Please try again.',
    ],
    ['pptx', '{"title":"T","slides":[{"notes":"only notes"}]}', 'The AI sent back an empty result. Please try again.'],
    ['xlsx', '{"title":"T","rows":[]}', 'The AI sent back an empty result. Please try again.'],
    ['pdf-certificate', '{"title":"T","date":"today"}', 'The AI sent back an empty result. Please try again.'],
  ])('%s refuses %s', (kind, reply, error) => {
    expect(checkCreation(kind, reply, now)).toEqual({ ok: false, error })
  })

  it('reads a doc with the alternative keys and drops empty sections', () => {
    const r = checkCreation('pdf-worksheet', {
      sections: [{ title: 'One', text: 'Read this.', points: ['p'], questions: ['q1', '', 'q2'] }, {}, 'junk'],
    })
    expect(r).toEqual({
      ok: true,
      data: {
        title: 'Untitled',
        subtitle: '',
        sections: [{ heading: 'One', paragraphs: ['Read this.'], bullets: ['p'], questions: ['q1', 'q2'], table: null }],
      } satisfies DocContent,
    })
  })

  it('fills a certificate date and issuer', () => {
    const r = checkCreation('pdf-certificate', '{"name":"Aisyah","reason":"Finished the course"}', now)
    expect(r).toEqual({
      ok: true,
      data: {
        title: 'Certificate of Completion',
        recipient: 'Aisyah',
        achievement: 'Finished the course',
        date: '2026-03-04',
        issuer: 'Mentovo',
      } satisfies CertificateContent,
    })
  })

  it('shapes a sheet: third column named, formulas screened, trailing empty rows gone', () => {
    const r = checkCreation('xlsx', {
      title: 'Budget',
      headers: ['A', 'B'],
      rows: [['x', 1, '=SUM(B2:B2)'], ['', '', ''], ['y', 2, { f: 'IMPORTXML("u","p")' }], ['', null], 'junk'],
    })
    expect(r).toEqual({
      ok: true,
      data: {
        title: 'Budget',
        columns: ['A', 'B', 'Column 3'],
        rows: [
          ['x', 1, { f: 'SUM(B2:B2)' }],
          ['', '', ''],
          ['y', 2, ''],
        ],
      } satisfies SheetContent,
    })
  })

  it('keeps slides with a title or bullets and caps bullets at 8', () => {
    const r = checkCreation('pptx', {
      title: 'Deck',
      slides: [{ heading: 'One', points: Array.from({ length: 10 }, (_, i) => `b${i}`), notes: 'n' }, { notes: 'x' }, { bullets: 'only' }],
    })
    expect(r.ok).toBe(true)
    const s = (r as { data: SlidesContent }).data
    expect(s.slides.map((x) => [x.title, x.bullets.length])).toEqual([
      ['One', 8],
      ['', 1],
    ])
  })
})
