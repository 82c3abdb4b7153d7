import { describe, expect, it, vi } from 'vitest'
import { createChat } from '../../panel/lib/chat'
import { createPanelState } from '../../panel/lib/state'
import type { SpeechVoice } from '../../shared/voice/speech'

function setup() {
  const s = createPanelState()
  s.view = 'home'
  const said: string[] = []
  const speech = {
    on: true,
    pref: '',
    speaking: false,
    say: (t: string) => said.push(t),
    feed: vi.fn(),
    flush: vi.fn(),
    stop: vi.fn(),
    interrupt: () => null,
    takeCut: () => '',
  }
  const calls: [string, Record<string, unknown> | undefined][] = []
  const scrollToEnd = vi.fn()
  const chat = createChat(s, {
    invoke: (name, args) => {
      calls.push([name, args])
      return Promise.resolve(null)
    },
    speech: speech as SpeechVoice,
    awardXp: vi.fn(),
    openCreate: vi.fn(),
    openLesson: vi.fn(),
    focusBox: vi.fn(),
    scrollToEnd,
    wait: () => Promise.resolve(),
    now: () => 0,
    handsFreeGrace: vi.fn(),
  })
  const fire = (...events: Record<string, unknown>[]) => events.forEach((e) => chat.handleQev(e))
  const confirms = () => s.messages.filter((m) => m.role === 'confirm').map((m) => (m.role === 'confirm' ? m.answered : undefined))
  const answers = () => calls.filter(([n]) => n === 'agent_confirm').map(([, a]) => a)
  return { s, chat, said, fire, confirms, answers, scrollToEnd }
}

describe('agent confirmations', () => {
  it('a newer question cancels the older card, whose Yes then sends nothing', () => {
    const { s, chat, fire, confirms, answers } = setup()
    fire(
      { type: 'agent', state: 'start', goal: 'Pay the bill' },
      { type: 'confirm', text: 'Press Pay?', id: 'c1' },
      { type: 'confirm', text: 'Press Send?', id: 'c2' },
    )
    expect(confirms()).toEqual([false, null])
    const [older, newer] = s.messages.filter((m) => m.role === 'confirm')
    chat.answerConfirm(older.id, true)
    expect(answers()).toEqual([])
    chat.answerConfirm(newer.id, true)
    expect(answers()).toEqual([{ ok: true, id: 'c2' }])
  })

  it.each([
    ['the run ends', { type: 'agent', state: 'end' }],
    ['an error arrives', { type: 'error', text: 'No network.' }],
    ['the answer is done', { type: 'done', text: '' }],
  ])('an open card is cancelled when %s', (_what, event) => {
    const { fire, confirms } = setup()
    fire({ type: 'agent', state: 'start', goal: 'x' }, { type: 'confirm', text: 'Press Pay?', id: 'c7' }, event)
    expect(confirms()).toEqual([false])
  })

  it('a thumbs-up answers only the newest open card, with its id', () => {
    const { fire, confirms, answers } = setup()
    fire(
      { type: 'confirm', text: 'Press Pay?', id: 'c1' },
      { type: 'confirm', text: 'Press Send?', id: 'c2' },
      { type: 'handconfirm', ok: true },
    )
    expect(confirms()).toEqual([false, true])
    expect(answers()).toEqual([{ ok: true, id: 'c2' }])
  })

  it('a stopped run titles its card and speaks the refusal', () => {
    const { s, said, fire } = setup()
    fire(
      { type: 'agent', state: 'start', goal: '' },
      { type: 'agent', state: 'step', n: 1, say: '', action: 'click' },
      { type: 'agent', state: 'stopped', say: "Okay, I won't do that. Stopping here." },
      { type: 'agent', state: 'end' },
    )
    expect(s.messages.at(-1)).toMatchObject({ role: 'agent', goal: 'Working on it', steps: ['click'], state: 'stopped' })
    expect(said).toEqual(["Okay, I won't do that. Stopping here."])
    expect(s.agentRunning).toBe(false)
  })

  it('a run that fails is titled stopped above its error, and ends with no status', () => {
    const { s, fire } = setup()
    s.busy = true
    s.status = 'Thinking…'
    fire(
      { type: 'agent', state: 'start', goal: 'Open Files' },
      { type: 'agent', state: 'step', say: 'Looking' },
      { type: 'error', text: 'No network.' },
      { type: 'agent', state: 'end' },
    )
    expect(s.messages.map((m) => m.role)).toEqual(['agent', 'error'])
    expect(s.messages[0]).toMatchObject({ state: 'stopped', final: '' })
    expect(s.status).toBe('')
  })

  it('a run that succeeds leaves no "Thinking…" behind', () => {
    const { s, fire, said } = setup()
    s.busy = true
    s.status = 'Thinking…'
    fire(
      { type: 'agent', state: 'start', goal: 'Open Files' },
      { type: 'agent', state: 'done', say: 'Files is open.' },
      { type: 'agent', state: 'end' },
    )
    expect(s).toMatchObject({ busy: false, agentRunning: false, status: '' })
    expect(s.messages[0]).toMatchObject({ state: 'done', final: 'Files is open.' })
    expect(said).toEqual(['Files is open.'])
  })

  it.each(['done', 'ask', 'stopped'])('"%s" without an agent card is neither shown nor spoken', (state) => {
    const { s, fire, said } = setup()
    fire({ type: 'agent', state, say: 'Stopped.' })
    expect(s.messages).toEqual([])
    expect(said).toEqual([])
  })

  it('error and agent cards are scrolled into view as they come and grow', () => {
    const { fire, scrollToEnd } = setup()
    const scrolls = (...events: Record<string, unknown>[]) => {
      scrollToEnd.mockClear()
      fire(...events)
      return scrollToEnd.mock.calls.length
    }
    expect(scrolls({ type: 'agent', state: 'start', goal: 'x' })).toBeGreaterThan(0)
    expect(scrolls({ type: 'agent', state: 'step', say: 'Clicking Save' })).toBeGreaterThan(0)
    expect(scrolls({ type: 'agent', state: 'done', say: 'Saved.' })).toBeGreaterThan(0)
    expect(scrolls({ type: 'error', text: 'No network.' })).toBeGreaterThan(0)
  })

  it('a run that ends at its round limit is titled stopped and says why, never done', () => {
    const { s, fire, said } = setup()
    fire(
      { type: 'agent', state: 'start', goal: 'Find a song' },
      { type: 'agent', state: 'stopped', say: "I couldn't finish this in 30 steps." },
      { type: 'agent', state: 'end' },
    )
    expect(s.messages.at(-1)).toMatchObject({ role: 'agent', state: 'stopped', final: "I couldn't finish this in 30 steps." })
    expect(said).toEqual(["I couldn't finish this in 30 steps."])
  })

  it('a run that ends without a word of its own (the time limit, a newer question) is titled stopped', () => {
    const { s, fire } = setup()
    fire(
      { type: 'agent', state: 'start', goal: 'Find a song' },
      { type: 'note', text: "I've been working for 10 minutes, so I'm pausing here." },
      { type: 'agent', state: 'end' },
    )
    expect(s.messages.find((m) => m.role === 'agent')).toMatchObject({ state: 'stopped' })
  })
})

describe('step bar', () => {
  it('counts each step and clears after the last', () => {
    const { s, fire } = setup()
    fire({ type: 'step', index: 0, total: 3, say: 'Click File.' })
    expect(s.step).toMatchObject({ index: 0, total: 3 })
    fire({ type: 'step', index: 1, total: 3, say: 'Click Save.' })
    expect(s.step).toMatchObject({ index: 1, total: 3 })
    fire({ type: 'step', index: 2, total: 3, say: 'Done.' }, { type: 'done', text: '' })
    expect(s.step).toBeNull()
  })

  it('a total that is not a number counts as one step', () => {
    const { s, fire } = setup()
    fire({ type: 'step', index: 0, total: 'many', say: 'Click File.' })
    expect(s.step).toMatchObject({ index: 0, total: 1 })
  })

  it('guide_end removes the bar', () => {
    const { s, fire } = setup()
    fire({ type: 'step', index: 0, total: 2, say: 'Click File.' }, { type: 'guide_end' })
    expect(s.step).toBeNull()
  })
})
