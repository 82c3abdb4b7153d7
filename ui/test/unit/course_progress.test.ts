import { describe, expect, it } from 'vitest'
import {
  britishDate,
  certNumber,
  emptyProgress,
  nextLevel,
  passLevel,
  passMark,
  readProgress,
  topicKey,
} from '../../panel/lib/courseProgress'

const day = (iso: string) => new Date(`${iso}T10:00:00Z`)
const fixed = (v: number) => () => v

describe('topic keys', () => {
  it.each([
    ['Excel: Pivot Tables!', 'excel-pivot-tables'],
    ['  Python   basics ', 'python-basics'],
    ['!!!', 'topic'],
    ['Ünïcode café', 'n-code-caf'],
    ['a'.repeat(70), 'a'.repeat(60)],
  ])('%s → %s', (topic, key) => expect(topicKey(topic)).toBe(key))
})

describe('pass marks', () => {
  it.each([
    [3, 2],
    [4, 3],
    [5, 4],
    [6, 4],
    [7, 5],
    [8, 6],
    [undefined, 2],
  ])('a quiz of %s needs %i', (n, mark) => expect(passMark(n)).toBe(mark))

  it('3 of 4 passes, 3 of 5 fails and stores nothing', () => {
    const p = emptyProgress()
    expect(
      passLevel(p, { topic: 'Excel', level: 1, score: 3, title: 'L1', cardTitles: [], total: 5 }, day('2026-12-14'), Math.random),
    ).toBeNull()
    expect(p.topics).toEqual({})
    const r = passLevel(p, { topic: 'Excel', level: 1, score: 3, title: 'L1', cardTitles: [], total: 4 }, day('2026-12-14'), Math.random)
    expect(r?.entry.levels['1']).toEqual({ score: 3, total: 4, title: 'L1', date: '2026-12-14' })
    expect(nextLevel(r?.entry)).toBe(2)
  })
})

describe('course progress', () => {
  const pass = (p: ReturnType<typeof emptyProgress>, level: number, when: string, random = fixed(0)) =>
    passLevel(
      p,
      { topic: 'Excel: Pivot Tables!', level, score: 3, title: `Level ${level}`, cardTitles: [`card ${level}`], total: 3 },
      day(when),
      random,
    )

  it('issues one certificate number when all three levels pass, and keeps it', () => {
    const p = emptyProgress()
    pass(p, 1, '2026-12-12')
    expect(pass(p, 3, '2026-12-13')?.entry.certNo).toBeUndefined()
    const done = pass(p, 2, '2026-12-13')
    expect(done?.entry.done).toBeUndefined()
    const cert = pass(p, 3, '2026-12-14', fixed(0.99))
    expect(cert?.key).toBe('excel-pivot-tables')
    expect(cert?.entry).toMatchObject({ done: true, doneDate: '2026-12-14', certNo: 'KRV-T-20261214-ZZZZ' })
    const again = pass(p, 3, '2026-12-20', fixed(0))
    expect(again?.entry).toMatchObject({ doneDate: '2026-12-14', certNo: 'KRV-T-20261214-ZZZZ' })
    expect(again?.entry.levels['3'].date).toBe('2026-12-20')
    expect(nextLevel(again?.entry)).toBe(3)
  })

  it('keeps 30 covered titles, oldest first, without repeats or blanks', () => {
    const p = emptyProgress()
    const titles = Array.from({ length: 25 }, (_, i) => `old ${i}`)
    passLevel(p, { topic: 'T', level: 1, score: 2, title: 'first', cardTitles: [...titles, '', 'old 3'] }, day('2026-01-01'), Math.random)
    const r = passLevel(
      p,
      { topic: 'T', level: 2, score: 2, title: 'second', cardTitles: ['new 1', 'first', 'new 2', 'new 3', 'new 4', 'new 5'] },
      day('2026-01-02'),
      Math.random,
    )
    const covered = r!.entry.covered
    expect(covered).toHaveLength(30)
    expect(covered.slice(0, 2)).toEqual(['first', 'old 0'])
    expect(covered.slice(26)).toEqual(['second', 'new 1', 'new 2', 'new 3'])
  })

  it('certificate numbers use digits and capitals', () => {
    let i = 0
    const seq = [0, 0.28, 0.5, 0.999]
    expect(certNumber('2026-01-05', () => seq[i++])).toMatch(/^KRV-T-20260105-[0-9A-Z]{4}$/)
    expect(certNumber('2026-01-05', fixed(0))).toBe('KRV-T-20260105-0000')
  })

  it('unreadable storage counts as empty; stray fields are dropped', () => {
    expect(readProgress('nonsense')).toEqual({ topics: {}, certName: '' })
    expect(readProgress(null)).toEqual({ topics: {}, certName: '' })
    const p = readProgress({ topics: { a: { topic: 'A', levels: { 1: { score: 2 }, 9: {} }, covered: ['x', 3] }, b: 5 }, certName: 7 })
    expect(p).toEqual({
      topics: { a: { topic: 'A', levels: { 1: { score: 2, total: 3, title: '', date: '' } }, covered: ['x'] } },
      certName: '',
    })
  })

  it('dates are written the British way', () => {
    expect(britishDate('2026-12-14')).toBe('14 December 2026')
    expect(britishDate('2026-01-05')).toBe('5 January 2026')
    expect(britishDate('soon')).toBe('soon')
  })
})

describe('lesson results', async () => {
  const { resultTexts, readLesson, hasSteps } = await import('../../panel/views/learn/lessonFlow')

  it.each([
    [2, 3, 1, true, 'You scored 2 out of 3. Level 1 passed.', 'Level 1 passed. Ready for intermediate?'],
    [3, 4, 2, true, 'You scored 3 out of 4. Level 2 passed.', 'Level 2 passed. Ready for advanced?'],
    [
      3,
      5,
      2,
      false,
      "You scored 3 out of 5. You need 4 to pass. Let's try again.",
      'You need 4 to pass. Getting it wrong is how the brain finds the idea: have another go, from a fresh angle.',
    ],
    [
      6,
      6,
      3,
      true,
      'You scored 6 out of 6 and finished all three levels. Your certificate is ready.',
      'All three levels done. Your certificate is ready.',
    ],
  ])('%i of %i at level %i', (score, total, level, passed, spoken, shown) => {
    expect(resultTexts(score, total, level)).toEqual({ passed, spoken, shown })
  })

  it('reads a lesson defensively', () => {
    const l = readLesson({
      title: 'T',
      cards: [{ title: 'a', body: 'b', visual: { steps: [{}] } }, 5],
      quiz: [{ q: 'q', options: ['x', 2], answer: 1 }],
    })
    expect(l.cards).toEqual([{ title: 'a', body: 'b', example: '', visual: { steps: [{}] } }])
    expect(l.quiz).toEqual([{ q: 'q', options: ['x', '2'], answer: 1, why: '' }])
    expect(hasSteps(l.cards[0].visual)).toBe(true)
    expect(hasSteps({ steps: [] })).toBe(false)
    expect(readLesson(null)).toEqual({ title: '', cards: [], quiz: [] })
  })

  it('reads options that are lists or objects, even ones whose toString is data, as empty', () => {
    const options = JSON.parse('[true, null, [1, 2], {"toString": 1}, [{"valueOf": {}, "toString": "x"}]]')
    expect(readLesson({ quiz: [{ q: 'q', options, answer: 0 }] }).quiz[0].options).toEqual(['true', 'null', '', '', ''])
  })
})
