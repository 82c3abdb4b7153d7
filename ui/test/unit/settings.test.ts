import { describe, expect, it } from 'vitest'
import { brainRead, markerPct } from '../../panel/lib/brainRead'
import { exportLines, guessMemoryType, importInBatches, importMessage, parseMemoryImport } from '../../panel/lib/memoryImport'
import { addFrame, draftSkillText, sampleEvenly, stepLines, whenWords, type SkillFrame } from '../../panel/lib/skillText'

describe('memory import', () => {
  it.each([
    [
      'bullets, numbers and marks go; a repeat ignoring case is dropped',
      '- **Works at Acme Bakery**\nworks at acme bakery\n2) Likes tea a lot',
      ['Works at Acme Bakery', 'Likes tea a lot'],
    ],
    ['headings, labels and short lines are skipped', '# Memory\nFacts:\nabc\nHas a dog named Rex', ['Has a dog named Rex']],
    ['a blank text gives nothing', '   \n  ', []],
    ['• and · bullets', '• Lives in Ipoh\n· Born in 1990', ['Lives in Ipoh', 'Born in 1990']],
  ])('%s', (_, text, titles) => {
    expect(parseMemoryImport(text).map((i) => i.title)).toEqual(titles)
  })

  it('an earlier export comes back with its about text and categories', () => {
    const text = JSON.stringify({
      app: 'Mentovo',
      about: 'I teach maths',
      items: [
        { type: 'Work', title: 'Teaches at SMK Ipoh' },
        { type: 'Odd', title: 'Plays the violin' },
      ],
    })
    expect(parseMemoryImport(text)).toEqual([
      { title: 'I teach maths', type: 'Profile' },
      { title: 'Teaches at SMK Ipoh', type: 'Work' },
      { title: 'Plays the violin', type: 'Notes' },
    ])
  })

  it('JSON lists take strings and the first of title, content, text, memory', () => {
    const text = JSON.stringify({
      memories: ['Has two cats', { content: 'Prefer short answers', text: 'no' }, { memory: 'My sister is Mei' }, 5],
    })
    expect(parseMemoryImport(text)).toEqual([
      { title: 'Has two cats', type: 'Notes' },
      { title: 'Prefer short answers', type: 'Preference' },
      { title: 'My sister is Mei', type: 'People' },
    ])
  })

  it('keeps at most 120 items and cuts titles to 160 characters', () => {
    const many = Array.from({ length: 130 }, (_, i) => `Fact number ${i}`).join('\n')
    expect(parseMemoryImport(many)).toHaveLength(120)
    expect(parseMemoryImport('x'.repeat(300))[0].title).toHaveLength(160)
  })

  it.each([
    ["I'm a nurse", 'Profile'],
    ['Originally from Penang', 'Profile'],
    ["Don't like meetings", 'Preference'],
    ['The team meets Mondays', 'Work'],
    ['Teamwork matters', 'Notes'],
    ['Picks up the kid at 3', 'People'],
    ['Bought a bike', 'Notes'],
  ])('guesses %s as %s', (title, type) => {
    expect(guessMemoryType(title)).toBe(type)
  })

  it('45 facts go in batches of 20, 20 and 5', async () => {
    const items = parseMemoryImport(Array.from({ length: 45 }, (_, i) => `Fact number ${i}`).join('\n'))
    const sizes: number[] = []
    const o = await importInBatches(items, async (b) => void sizes.push(b.length))
    expect(sizes).toEqual([20, 20, 5])
    expect(importMessage(o)).toBe('Imported 45 memories.')
  })

  it('a refused batch is not counted and its reason is shown', async () => {
    const items = parseMemoryImport(Array.from({ length: 45 }, (_, i) => `Fact number ${i}`).join('\n'))
    let n = 0
    const o = await importInBatches(items, async () => {
      if (n++ === 1) throw "That looks like a key or password, so Mentovo won't keep it."
    })
    expect(importMessage(o)).toBe("Imported 25 of 45 memories. That looks like a key or password, so Mentovo won't keep it.")
  })

  it('export lines start with the about text', () => {
    expect(exportLines('Teacher', [{ title: 'Likes tea' }])).toEqual(['About me: Teacher', '- Likes tea'])
    expect(exportLines('', [{ title: 'Likes tea' }])).toEqual(['- Likes tea'])
  })
})

describe('skills', () => {
  it('sampleEvenly keeps the first and the last', () => {
    const list = Array.from({ length: 150 }, (_, i) => i)
    const picked = sampleEvenly(list, 14)
    expect(picked).toHaveLength(14)
    expect(picked[0]).toBe(0)
    expect(picked[13]).toBe(149)
    expect(sampleEvenly([1, 2], 14)).toEqual([1, 2])
  })

  it('150 pictures are kept as 60', () => {
    let frames: SkillFrame[] = []
    for (let i = 0; i < 150; i++) frames = addFrame(frames, { jpeg: 'x'.repeat(i * 300), title: 'w', app: 'a', t: '0:00' })
    expect(frames.length).toBeLessThanOrEqual(120)
    expect(frames.length).toBeGreaterThanOrEqual(60)
  })

  it('an unchanged picture of the same window is skipped', () => {
    const one = addFrame([], { jpeg: 'x'.repeat(1000), title: 'Sheet', app: 'calc', t: '0:00' })
    expect(addFrame(one, { jpeg: 'x'.repeat(1150), title: 'Sheet', app: 'calc', t: '0:03' })).toHaveLength(1)
    expect(addFrame(one, { jpeg: 'x'.repeat(1150), title: 'Other', app: 'calc', t: '0:03' })).toHaveLength(2)
    expect(addFrame(one, { jpeg: 'x'.repeat(1200), title: 'Sheet', app: 'calc', t: '0:03' })).toHaveLength(2)
  })

  it('draft steps lose their numbers and blank lines', () => {
    const steps = stepLines('1) Open the sheet\n\n2. Fill the total')
    expect(steps).toEqual(['Open the sheet', 'Fill the total'])
    expect(draftSkillText('Invoice', '', steps, [])).toBe('# Invoice\nwhen: Invoice\n1. Open the sheet\n2. Fill the total\n')
    expect(draftSkillText('Invoice', 'invoice', steps, ['Check the date'])).toBe(
      '# Invoice\nwhen: invoice\n1. Open the sheet\n2. Fill the total\n\nTips:\n- Check the date\n',
    )
  })

  it('when words come from a list or a comma text', () => {
    expect(whenWords(['a', 'b'])).toEqual(['a', 'b'])
    expect(whenWords('shopee reply, refund')).toEqual(['shopee reply', 'refund'])
    expect(whenWords(null)).toEqual([])
  })
})

describe('brain read-out', () => {
  it.each([
    [{ brainStyle: 'auto', readStyle: 'driver' }, 'Fast and to the point'],
    [{ brainStyle: 'auto' }, 'Still getting to know you'],
    [{ brainStyle: 'analyst', readStyle: 'driver' }, 'Steady and precise'],
    [{ readStyle: 'connector' }, 'Steady and warm'],
  ])('%j shows %s', (cfg, name) => {
    expect(brainRead(cfg).name).toBe(name)
  })

  it.each([
    [-1, 0],
    [0, 50],
    [1, 100],
    [null, 50],
  ])('value %s puts the marker at %s%%', (v, pct) => {
    expect(markerPct(v)).toBe(pct)
  })
})
