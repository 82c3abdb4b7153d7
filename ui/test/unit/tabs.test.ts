import { describe, expect, it } from 'vitest'
import { loadMessages, restoreTabs, seedFor, storeMessages, tabToEvict, titleFor } from '../../panel/lib/tabs'
import { nextMessageId, qevMessage, type ChatMessage } from '../../panel/lib/messages'

const user = (text: string): ChatMessage => ({ id: nextMessageId(), role: 'user', text, mode: 'teach', files: [] })

describe('restoreTabs', () => {
  const cases: [string, unknown, string[], string][] = [
    ['nothing stored', null, ['t1'], 't1'],
    ['not an object', 'garbage', ['t1'], 't1'],
    ['bad ids dropped', { tabs: [{ id: 'bad id!' }, { id: 5 }, { id: 'ok-1' }], active: 'ok-1' }, ['ok-1'], 'ok-1'],
    ['id too long dropped', { tabs: [{ id: 'a'.repeat(41) }, { id: 'b' }], active: 'b' }, ['b'], 'b'],
    [
      'more than 8 keeps the first 8',
      { tabs: Array.from({ length: 11 }, (_, i) => ({ id: `t${i}` })), active: 't2' },
      ['t0', 't1', 't2', 't3', 't4', 't5', 't6', 't7'],
      't2',
    ],
    ['unknown active becomes first', { tabs: [{ id: 'a' }, { id: 'b' }], active: 'zz' }, ['a', 'b'], 'a'],
    ['non-string active becomes first', { tabs: [{ id: 'a' }, { id: 'b' }], active: 3 }, ['a', 'b'], 'a'],
    ['no tab survives', { tabs: [{ id: '' }], active: '' }, ['t1'], 't1'],
  ]
  it.each(cases)('%s', (_, raw, ids, active) => {
    const rec = restoreTabs(raw)
    expect(rec.tabs.map((t) => t.id)).toEqual(ids)
    expect(rec.active).toBe(active)
    for (const t of rec.tabs) {
      expect(typeof t.title).toBe('string')
      expect(Array.isArray(t.msgs)).toBe(true)
    }
  })

  it('titles default and are cut to 40 characters', () => {
    const rec = restoreTabs({ tabs: [{ id: 'a' }, { id: 'b', title: '😀'.repeat(50) }], active: 'a' })
    expect(rec.tabs[0].title).toBe('New chat')
    expect(Array.from(rec.tabs[1].title)).toHaveLength(40)
  })
})

describe('stored messages', () => {
  it('keeps the five roles with string text and writes unknown modes as teach', () => {
    const loaded = loadMessages([
      { role: 'user', text: 'q', mode: 'weird' },
      {
        role: 'qev',
        text: 'a',
        sources: [
          { url: 'http://x', title: 'x' },
          { url: 'https://y.org', title: 'y' },
        ],
      },
      { role: 'code', text: 'x' },
      { role: 'note', text: 5 },
      'junk',
      { role: 'error', text: 'e' },
    ])
    expect(loaded.map((m) => m.role)).toEqual(['user', 'qev', 'error'])
    const stored = storeMessages(loaded)
    expect(stored[0]).toEqual({ role: 'user', text: 'q', mode: 'teach' })
    expect(stored[1].sources).toEqual([{ url: 'https://y.org', title: 'y' }])
  })

  it('stores at most the last 80', () => {
    const many = Array.from({ length: 95 }, (_, i) => user(`q${i}`))
    const stored = storeMessages(many)
    expect(stored).toHaveLength(80)
    expect(stored[0].text).toBe('q15')
  })

  it('title is the first question cut to 28 characters', () => {
    expect(titleFor([])).toBe('New chat')
    expect(titleFor([qevMessage('hi'), user('x'.repeat(40))])).toBe('x'.repeat(28))
  })

  it('seed pairs a question with the answer right after it, cut to 200 and 300', () => {
    const msgs = [
      user('q'.repeat(250)),
      qevMessage('a'.repeat(400)),
      user('lonely'),
      { id: nextMessageId(), role: 'note', text: 'n' } as ChatMessage,
      user('q2'),
      qevMessage('a2'),
    ]
    const seed = seedFor(msgs)
    expect(seed).toEqual([
      ['q'.repeat(200), 'a'.repeat(300)],
      ['q2', 'a2'],
    ])
  })
})

describe('tab eviction', () => {
  it('the 9th tab closes the oldest inactive one', () => {
    const tabs = Array.from({ length: 8 }, (_, i) => ({ id: `t${i}`, title: 'New chat', msgs: [] }))
    expect(tabToEvict({ tabs, active: 't0' })).toBe('t1')
    expect(tabToEvict({ tabs, active: 't5' })).toBe('t0')
    expect(tabToEvict({ tabs: tabs.slice(0, 7), active: 't0' })).toBeNull()
  })
})
