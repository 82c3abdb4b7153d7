import { describe, expect, it } from 'vitest'
import { cellLabel, fitWithin, prepareAttachments, sheetTimes, sortOf, type PickedFile, type Readers } from '../../panel/lib/attachments'

type F = PickedFile & { body?: string }

const readers: Readers<F> = {
  image: async (f) => ({ kind: 'image', name: f.name, mime: 'image/jpeg', data: 'IMG', thumb: 'data:image/jpeg;base64,IMG' }),
  video: async (f) => ({ kind: 'image', name: f.name, mime: 'image/jpeg', data: 'SHEET', video: true, note: '12 s video' }),
  base64: async () => 'PDF',
  text: async (f) => f.body ?? '',
  progress: () => {},
}

const file = (name: string, type: string, size = 10, body?: string): F => ({ name, type, size, body })

describe('prepareAttachments', () => {
  it('five files give four and the limit message', async () => {
    const files = Array.from({ length: 5 }, (_, i) => file(`p${i}.png`, 'image/png'))
    const r = await prepareAttachments(files, [], readers)
    expect(r.added).toHaveLength(4)
    expect(r.message).toBe('Up to 4 files at a time.')
  })

  it('counts what is already attached', async () => {
    const r = await prepareAttachments(
      [file('a.png', 'image/png'), file('b.png', 'image/png')],
      [
        { kind: 'text', name: 'x', text: '' },
        { kind: 'text', name: 'y', text: '' },
        { kind: 'text', name: 'z', text: '' },
      ],
      readers,
    )
    expect(r.added.map((a) => a.name)).toEqual(['a.png'])
    expect(r.message).toBe('Up to 4 files at a time.')
  })

  const refusals: [string, F, string][] = [
    [
      'a PDF over 3.3 MB',
      file('big.pdf', 'application/pdf', 3_300_001),
      'big.pdf is over 3 MB. Drop it on the whiteboard instead: it opens there page by page.',
    ],
    ['a text file over 400 KB', file('log.txt', 'text/plain', 400_001), 'log.txt is too long. Send a part of it.'],
    ['an unknown type', file('tool.exe', 'application/x-msdownload'), 'tool.exe: I can read photos, videos, PDFs and text files.'],
  ]
  it.each(refusals)('refuses %s', async (_, f, message) => {
    const r = await prepareAttachments([f], [], readers)
    expect(r.added).toEqual([])
    expect(r.message).toBe(message)
  })

  it('attaches a PDF by name and a text file cut to 30,000 characters', async () => {
    const r = await prepareAttachments([file('doc.PDF', ''), file('notes.md', '', 40_000, '😀'.repeat(31_000))], [], readers)
    expect(r.added[0]).toEqual({ kind: 'pdf', name: 'doc.PDF', mime: 'application/pdf', data: 'PDF' })
    expect(Array.from(r.added[1].text!)).toHaveLength(30_000)
    expect(r.message).toBe('')
  })

  it('a reader failure shows its message, or a fallback naming the file', async () => {
    const failing = {
      ...readers,
      image: async () => Promise.reject(new Error('This picture cannot be read.')),
      video: async () => Promise.reject(new Error('')),
    }
    expect((await prepareAttachments([file('a.png', 'image/png')], [], failing)).message).toBe('This picture cannot be read.')
    expect((await prepareAttachments([file('v.mp4', 'video/mp4')], [], failing)).message).toBe("Couldn't open v.mp4.")
  })

  it('sorts by type, then by extension', () => {
    expect([file('a', 'video/webm'), file('b.json', ''), file('c.py', 'application/octet-stream'), file('d.bin', '')].map(sortOf)).toEqual([
      'video',
      'text',
      'text',
      'other',
    ])
  })
})

describe('picture and frame sheet maths', () => {
  it('scales the longer side to 1568 and never enlarges', () => {
    expect(fitWithin(3136, 1000)).toEqual({ w: 1568, h: 500 })
    expect(fitWithin(800, 600)).toEqual({ w: 800, h: 600 })
  })
  it('takes six frames, the last kept inside the video', () => {
    expect(sheetTimes(12)).toEqual([1, 3, 5, 7, 9, 11])
    expect(Math.max(...sheetTimes(0.06))).toBeLessThanOrEqual(0.06 - 0.05 + 1e-9)
  })
  it('labels cells with number and time', () => {
    expect(cellLabel(0, 65.7)).toBe('1 · 1:05')
  })
})
