import { describe, expect, it } from 'vitest'
import {
  addLine,
  AUDIBLE_LEVEL,
  levelOf,
  notesFileText,
  pieceWorthSending,
  readEntries,
  transcriptText,
  withEntry,
  type RecorderEntry,
} from '../../panel/lib/recorder'

const entry = (id: string): RecorderEntry => ({ id, title: id, at: '', lines: [], notes: '' })

describe('recorder', () => {
  it('a piece that finishes late still sits in time order', () => {
    let lines = addLine([], { t: 30, text: 'second' })
    lines = addLine(lines, { t: 0, text: 'first' })
    expect(transcriptText(lines)).toBe('[00:00] first\n[00:30] second')
    expect(transcriptText([{ t: 3725, text: 'late' }])).toBe('[62:05] late')
  })

  it.each([
    ['silence', new Uint8Array(512).fill(128), false],
    ['a peak of 3 from the middle', Uint8Array.from({ length: 512 }, (_, i) => (i === 7 ? 131 : 128)), false],
    ['a just audible peak of 4', Uint8Array.from({ length: 512 }, (_, i) => (i === 7 ? 124 : 128)), true],
  ])('%s', (_, wave, sent) => {
    expect(pieceWorthSending(levelOf(wave), 1000, 30_000)).toBe(sent)
  })

  it('a piece needs data and more than a second', () => {
    expect(pieceWorthSending(1, 0, 30_000)).toBe(false)
    expect(pieceWorthSending(1, 100, 1000)).toBe(false)
    expect(pieceWorthSending(AUDIBLE_LEVEL, 100, 1001)).toBe(true)
  })

  it('a 41st recording pushes out the oldest', () => {
    let list: RecorderEntry[] = []
    for (let i = 0; i < 41; i++) list = withEntry(list, entry(`n${i}`))
    expect(list).toHaveLength(40)
    expect(list[0].id).toBe('n40')
    expect(list.some((e) => e.id === 'n0')).toBe(false)
    expect(withEntry(list, { ...entry('n20'), notes: 'x' }).find((e) => e.id === 'n20')?.notes).toBe('x')
  })

  it('stored entries that are not objects are dropped', () => {
    expect(readEntries('x')).toEqual([])
    expect(readEntries([1, null, { id: 'n1', lines: [{ t: 0, text: 'hi' }, { t: 'x' }] }])).toEqual([
      { id: 'n1', title: '', at: '', lines: [{ t: 0, text: 'hi' }], notes: '' },
    ])
  })

  it('the notes file holds the notes and the transcript', () => {
    expect(notesFileText('Class', 'Key points', [{ t: 0, text: 'Hello' }])).toBe(
      '# Class\n\nKey points\n\n## Transcript\n\n[00:00] Hello\n',
    )
    expect(notesFileText('Class', '', [{ t: 0, text: 'Hello' }])).toBe('# Class\n\n## Transcript\n\n[00:00] Hello\n')
  })
})
