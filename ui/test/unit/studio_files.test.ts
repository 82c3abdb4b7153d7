import { describe, expect, it } from 'vitest'
import { type FileHost, type Readers, addFiles, fileKind, layFlat } from '../../studio/lib/files'
import type { EmbedItem, Item } from '../../studio/lib/items'
import { decodeEntities, deckTitle, readSlides, slideNames, slideText } from '../../studio/lib/pptx'
import { wrapLines } from '../../studio/lib/slidePaint'
import { FILE_CAP, PICTURE_CAP, XML_CAP, zipEntries } from '../../studio/lib/zip'
import { bombDeck, deck, para, pictureBombDeck, shape, slideDeck, slideXml, truncatedDeck, zip } from '../fixtures/pptx.mjs'

// Enough pictures of the largest size one picture may have to pass one file's cap.
const overFileCap = Math.ceil((FILE_CAP + 1) / PICTURE_CAP)

describe('pptx reading', () => {
  it('orders slides by their number, at most 80', () => {
    expect(
      slideNames([
        'ppt/slides/slide10.xml',
        'ppt/slides/slide2.xml',
        'ppt/slides/slide1.xml',
        'ppt/slides/_rels/slide1.xml.rels',
        'ppt/slideLayouts/slideLayout1.xml',
      ]),
    ).toEqual(['ppt/slides/slide1.xml', 'ppt/slides/slide2.xml', 'ppt/slides/slide10.xml'])
    const many = Array.from({ length: 90 }, (_, i) => `ppt/slides/slide${90 - i}.xml`)
    expect(slideNames(many)).toHaveLength(80)
    expect(slideNames(many)[79]).toBe('ppt/slides/slide80.xml')
  })

  it.each([
    ['&amp;lt;', '&lt;'],
    ['&lt;b&gt; &quot;q&quot; &apos;a&apos;', `<b> "q" 'a'`],
    ['&#8364; &#x41;', '€ A'],
    ['&amp;amp;', '&amp;'],
    ['&#0; &#99999999;', '&#0; &#99999999;'],
  ])('decodes %s once', (raw, text) => expect(decodeEntities(raw)).toBe(text))

  it.each<[string, string, { title: string; bullets: string[] }]>([
    [
      'a title placeholder',
      slideXml(shape('', para('Point')), shape('title', para('Big', ' idea'), para('second line'))),
      { title: 'Big idea second line', bullets: ['Point'] },
    ],
    ['a centre title', slideXml(shape('ctrTitle', para('Start'))), { title: 'Start', bullets: [] }],
    [
      'no title placeholder: the first paragraph',
      slideXml(shape('body', para('Heading'), para(' '), para('Then'))),
      { title: 'Heading', bullets: ['Then'] },
    ],
    ['no text at all', slideXml(shape('')), { title: '', bullets: [] }],
    [
      'slide number, date and footer placeholders left out',
      slideXml(
        shape('sldNum', '<a:p><a:fld id="{1}" type="slidenum"><a:t>1</a:t></a:fld></a:p>'),
        shape('dt', para('18/12/2026')),
        shape('ftr', para('Company')),
        shape('body', para('Point')),
      ),
      { title: 'Point', bullets: [] },
    ],
    [
      'number and date fields in body text left out',
      slideXml(
        shape(
          'title',
          '<a:p><a:r><a:t>Page </a:t></a:r><a:fld type="slidenum"><a:t>3</a:t></a:fld><a:fld type="datetime1"><a:t>today</a:t></a:fld></a:p>',
        ),
      ),
      { title: 'Page', bullets: [] },
    ],
    [
      'attributes, comments and odd spacing',
      `<?xml version="1.0"?><!-- <p:sp><a:p><a:t>not this</a:t></a:p></p:sp> --><p:sld><p:sp ><p:nvSpPr><p:nvPr><p:ph idx='1' type = 'title' /></p:nvPr></p:nvSpPr><a:p\n><a:t xml:space="preserve" a=">">A &amp;amp; B</a:t></a:p></p:sp><p:spTree><a:p><a:t>outside any shape</a:t></a:p></p:spTree></p:sld>`,
      { title: 'A &amp; B', bullets: [] },
    ],
  ])('titles with %s', (_, xml, expected) => expect(slideText(xml)).toEqual(expected))

  // Unclosed shapes, paragraphs and runs made the old reader go back over the
  // rest of the slide from each one: this slide alone took hours.
  it.each([
    ['shapes, paragraphs and runs never closed', '<p:sp><a:p><a:t>x'],
    ['placeholders never closed', '<p:sp><p:ph type="title" '],
    ['quotes never closed', '<p:sp><a:t a="'],
  ])(
    'reads a slide of %s in one pass',
    async (_, piece) => {
      const xml = slideXml(shape('title', para('Kept'))) + piece.repeat(Math.floor((XML_CAP - 1024) / piece.length))
      const slides = await readSlides(new Uint8Array(slideDeck(xml)))
      expect(slides.map((s) => [s.title, s.bullets])).toEqual([['Kept', []]])
    },
    120_000,
  )

  it('the deck is titled by its first slide, else by its file name', () => {
    expect(deckTitle([{ title: 'Intro', bullets: [] }], 'a.pptx')).toBe('Intro')
    expect(deckTitle([{ title: '', bullets: [] }], 'Quarter 3.PPTX')).toBe('Quarter 3')
  })

  it('reads a deck in slide order with its pictures', async () => {
    const slides = await readSlides(new Uint8Array(deck()))
    expect(slides.map((s) => [s.n, s.total, s.title, s.bullets, s.image?.type ?? null])).toEqual([
      [1, 3, 'Fish &lt; chips', ['First point', 'Second € point'], null],
      [2, 3, 'Untitled slide heading', ['A bullet'], null],
      [3, 3, 'Ten', ['Has a picture'], 'image/png'],
    ])
  })

  it.each<[string, () => Uint8Array, string]>([
    ['a truncated file', () => new Uint8Array(truncatedDeck()), 'not a zip'],
    ['a slide that inflates past the cap', () => new Uint8Array(bombDeck()), 'too large'],
    ['a zip without slides', () => new Uint8Array(zip([{ name: 'a.txt', data: 'x' }])), 'no slides'],
    [
      'an unknown method',
      () => {
        const bytes = new Uint8Array(zip([{ name: 'ppt/slides/slide1.xml', data: 'x', store: true }]))
        const central = bytes.length - 22 - 46 - 'ppt/slides/slide1.xml'.length
        bytes[central + 10] = 12
        return bytes
      },
      'unsupported zip method',
    ],
    ['pictures that together inflate past the file cap', () => new Uint8Array(pictureBombDeck(overFileCap, PICTURE_CAP)), 'file too large'],
    ['pictures that claim to be empty and are not', () => new Uint8Array(pictureBombDeck(overFileCap, PICTURE_CAP, 0)), 'file too large'],
  ])(
    'refuses %s',
    async (_, bytes, message) => {
      await expect(readSlides(bytes())).rejects.toThrow(message)
    },
    60_000,
  )

  it('a picture over its own cap leaves just its slide without one', async () => {
    const slides = await readSlides(new Uint8Array(pictureBombDeck(2, PICTURE_CAP + 1)))
    expect(slides.map((s) => [s.title, s.image])).toEqual([
      ['Slide 1', null],
      ['Slide 2', null],
    ])
  }, 60_000)

  it('a picture on every slide is read once', async () => {
    const logo = Buffer.alloc(PICTURE_CAP, 7)
    const count = overFileCap + 2
    const slides = await readSlides(
      new Uint8Array(
        zip([
          { name: 'ppt/media/logo.png', data: logo },
          ...Array.from({ length: count }, (_, i) => [
            { name: `ppt/slides/slide${i + 1}.xml`, data: slideXml(shape('', para(`S${i + 1}`))) },
            {
              name: `ppt/slides/_rels/slide${i + 1}.xml.rels`,
              data: '<Relationships><Relationship Target="../media/logo.png"/></Relationships>',
            },
          ]).flat(),
        ]),
      ),
    )
    expect(slides).toHaveLength(count)
    expect(new Set(slides.map((s) => s.image)).size).toBe(1)
    expect(slides[0].image?.size).toBe(PICTURE_CAP)
  }, 60_000)

  it('skips entries whose offsets point outside the file', () => {
    const bytes = new Uint8Array(deck())
    const entries = zipEntries(bytes)
    const first = bytes.length - 22 - [...entries.keys()].reduce((n, k) => n + 46 + k.length, 0)
    new DataView(bytes.buffer).setUint32(first + 42, 0xfffffff0, true)
    expect(zipEntries(bytes).has('[Content_Types].xml')).toBe(false)
    expect(zipEntries(bytes).size).toBe(entries.size - 1)
  })
})

function fakeHost() {
  const log = { status: [] as string[], notices: [] as string[], embeds: [] as EmbedItem[], items: [] as Item[][] }
  const host: FileHost = {
    status: (t) => log.status.push(t),
    notice: (t) => log.notices.push(t),
    freeSpace: () => [0, 0],
    addEmbed: (e) => log.embeds.push(e),
    addItems: (items) => log.items.push(items),
    color: () => '#40D4FF',
  }
  return { host, log }
}

const file = (name: string, type = '', body: string | Uint8Array = 'x') => new File([body as BlobPart], name, { type })

const readers: Readers = {
  deck: async (f, progress) => {
    const slides = await readSlides(new Uint8Array(await f.arrayBuffer()))
    slides.forEach((s) => progress(s.n, s.total))
    return { title: deckTitle(slides, f.name), slides: slides.map((s) => `slide ${s.n}`) }
  },
  pdf: async (f, progress) => {
    const pages = Number(await f.text())
    return Array.from({ length: Math.min(60, pages) }, (_, i) => (progress(i + 1, pages), { src: `page ${i + 1}`, w: 600, h: 800 }))
  },
  picture: async () => ({ src: 'pic', w: 1440, h: 960 }),
}

describe('slide painting', () => {
  // Ten pixels a character, a line of ten characters.
  const measure = (t: string) => Array.from(t).length * 10
  it.each([
    ['short words flow', 'one two three four', ['one two', 'three four']],
    ['an over-long word is broken', 'Pneumonoultramicroscopic', ['Pneumonoul', 'tramicrosc', 'opic']],
    ['and the words around it stay whole', 'a Supercalifragilistic b', ['a', 'Supercalif', 'ragilistic', 'b']],
    ['letters of two units stay whole', '\u{1F600}'.repeat(12), ['\u{1F600}'.repeat(10), '\u{1F600}'.repeat(2)]],
    ['blank text has no lines', '   ', []],
  ])('%s', (_, text, want) => {
    const lines = wrapLines(measure, text, 100)
    expect(lines).toEqual(want)
    expect(lines.every((l) => measure(l) <= 100)).toBe(true)
  })
})

describe('addFiles', () => {
  it.each([
    ['deck.pptx', '', 'pptx'],
    ['old.PPT', '', 'save-as'],
    ['m.pptm', '', 'save-as'],
    ['k.key', '', 'save-as'],
    ['o.odp', '', 'save-as'],
    ['r.pdf', '', 'pdf'],
    ['x', 'application/pdf', 'pdf'],
    ['p.png', 'image/png', 'picture'],
    ['n.md', '', 'text'],
    ['t', 'text/plain', 'text'],
    ['a.zip', 'application/zip', 'other'],
  ])('%s (%s) is a %s', (name, type, kind) => expect(fileKind(name, type)).toBe(kind))

  it('a broken deck is refused by name while the other files load', async () => {
    const { host, log } = fakeHost()
    await addFiles(
      [
        file('cut.pptx', '', new Uint8Array(truncatedDeck())),
        file('bomb.pptx', '', new Uint8Array(bombDeck())),
        file('pictures.pptx', '', new Uint8Array(pictureBombDeck(overFileCap, PICTURE_CAP))),
        file('good.pptx', '', new Uint8Array(deck())),
        file('notes.txt', 'text/plain', 'one\ntwo'),
        file('photo.jpg', 'image/jpeg'),
        file('macro.pptm'),
        file('a.zip', 'application/zip'),
      ],
      [100, 50],
      host,
      readers,
    )
    expect(log.notices).toEqual([
      "Couldn't open cut.pptx.",
      "Couldn't open bomb.pptx.",
      "Couldn't open pictures.pptx.",
      'macro.pptm: save it as .pptx or PDF first, then drop it here.',
      'a.zip: I can open PowerPoint (.pptx), PDFs, pictures and text files.',
    ])
    expect(log.embeds.map((e) => [e.type, e.title, e.slides, e.file, e.w, e.h])).toEqual([
      ['deck', 'Fish &lt; chips', ['slide 1', 'slide 2', 'slide 3'], 'good.pptx', 1000, 620],
    ])
    expect(log.status).toContain('Building your 3D presentation… slide 3 of 3')
    expect(log.status.at(-1)).toBe('')
    expect(log.items).toHaveLength(1)
    const [text, picture] = log.items[0]
    expect(text).toMatchObject({ kind: 'text', x: 100, y: 50, text: 'one\ntwo', size: 18, color: '#40D4FF' })
    expect(picture).toMatchObject({ kind: 'image', x: 100, y: 50 + 2 * 24 + 24, w: 720, h: 480, name: 'photo.jpg' })
  }, 60_000)

  it('a PDF of 120 pages makes a deck of 60; one page makes a picture 720 wide', async () => {
    const { host, log } = fakeHost()
    await addFiles([file('Big Report.pdf', 'application/pdf', '120'), file('one.pdf', '', '1')], null, host, readers)
    expect(log.embeds.map((e) => [e.title, e.slides?.length])).toEqual([['Big Report', 60]])
    expect(log.items[0]).toEqual([expect.objectContaining({ kind: 'image', w: 720, h: 960, name: 'one.pdf' })])
  })

  it('text files keep their first 4000 characters', async () => {
    const { host, log } = fakeHost()
    await addFiles([file('long.csv', '', '😀'.repeat(4100))], null, host, readers)
    expect(Array.from((log.items[0][0] as { text: string }).text)).toHaveLength(4000)
  })

  it('laying a deck flat puts its pages three to a row', () => {
    const deckItem: EmbedItem = {
      id: 'd',
      kind: 'embed',
      type: 'deck',
      x: 10,
      y: 20,
      w: 1000,
      h: 620,
      title: 'T',
      slides: ['a', 'b', 'c', 'd'],
    }
    expect(layFlat(deckItem).map((i) => [i.x, i.y, i.w, i.h, i.name])).toEqual([
      [10, 20, 560, 315, 'T · 1'],
      [610, 20, 560, 315, 'T · 2'],
      [1210, 20, 560, 315, 'T · 3'],
      [10, 380, 560, 315, 'T · 4'],
    ])
  })
})
