import { describe, expect, it, vi } from 'vitest'
import { createChat, keepSources, withPrefix } from '../../panel/lib/chat'
import { createPanelState } from '../../panel/lib/state'
import type { SpeechVoice } from '../../shared/voice/speech'

function fakeSpeech() {
  const said: string[] = []
  let fed = ''
  const engine: SpeechVoice = {
    on: true,
    pref: '',
    speaking: false,
    say: (t) => said.push(t),
    feed: (p) => (fed += p),
    flush: () => {
      if (fed.trim()) said.push(fed.trim())
      fed = ''
    },
    stop: () => (fed = ''),
    interrupt: () => null,
    takeCut: () => '',
  }
  return { engine, said }
}

function setup(reply: (name: string, args?: Record<string, unknown>) => Promise<unknown> = () => Promise.resolve(null)) {
  const s = createPanelState()
  s.view = 'home'
  const speech = fakeSpeech()
  const calls: [string, Record<string, unknown> | undefined][] = []
  const opened: string[] = []
  const chat = createChat(s, {
    invoke: (name, args) => {
      calls.push([name, args])
      return reply(name, args)
    },
    speech: speech.engine,
    awardXp: vi.fn(),
    openCreate: (kind, prompt) => opened.push(`${kind}:${prompt}`),
    openLesson: vi.fn(),
    focusBox: vi.fn(),
    scrollToEnd: vi.fn(),
    wait: () => Promise.resolve(),
    now: () => 0,
    handsFreeGrace: vi.fn(),
  })
  const fire = (...events: Record<string, unknown>[]) => events.forEach((e) => chat.handleQev(e))
  return { s, chat, said: speech.said, calls, opened, fire }
}

describe('answer event scripts', () => {
  it('two deltas and say_done with the full text give one message spoken once', async () => {
    const { s, chat, said, fire } = setup()
    await chat.sendQuestion('Why is the sky blue?')
    fire(
      { type: 'turn' },
      { type: 'say_delta', text: 'The sky is ' },
      { type: 'say_delta', text: 'blue. ' },
      { type: 'say_done', text: 'The sky is blue.' },
      { type: 'done', text: '' },
    )
    const answers = s.messages.filter((m) => m.role === 'qev')
    expect(answers).toHaveLength(1)
    expect(answers[0].text).toBe('The sky is blue. ')
    expect(said).toEqual(['The sky is blue.'])
    expect(s.busy).toBe(false)
    expect(s.liveId).toBeNull()
  })

  it('say_done without deltas adds the message and speaks it once', () => {
    const { s, said, fire } = setup()
    fire({ type: 'say_done', text: 'Found it.' }, { type: 'done', text: '' })
    expect(s.messages.map((m) => m.role)).toEqual(['qev'])
    expect(said).toEqual(['Found it.'])
  })

  it('after Stop, late events are ignored until the next turn', async () => {
    const { s, chat, fire } = setup()
    await chat.sendQuestion('first')
    fire({ type: 'turn' }, { type: 'say_delta', text: 'Part one' })
    chat.stopAnswer()
    fire({ type: 'say_delta', text: ' LATE' }, { type: 'status', text: 'late' }, { type: 'done', text: 'late done' })
    expect(s.messages.filter((m) => m.role === 'qev').map((m) => m.text)).toEqual(['Part one'])
    expect(s.status).toBe('')
    await chat.sendQuestion('second')
    fire({ type: 'say_delta', text: 'still stale' })
    fire({ type: 'turn' }, { type: 'say_delta', text: 'Fresh answer' }, { type: 'done', text: '' })
    expect(s.messages.filter((m) => m.role === 'qev').map((m) => m.text)).toEqual(['Part one', 'Fresh answer'])
  })

  it('error clears busy and the live answer', async () => {
    const { s, chat, fire, said } = setup()
    await chat.sendQuestion('q')
    fire({ type: 'turn' }, { type: 'say_delta', text: 'half' }, { type: 'error', text: '' })
    expect(s.busy).toBe(false)
    expect(s.liveId).toBeNull()
    expect(s.messages.at(-1)).toMatchObject({ role: 'error', text: 'Something went wrong. Please try again.' })
    expect(said).toContain('Something went wrong.')
  })

  it('a step sequence ends with the step bar cleared', () => {
    const { s, fire } = setup()
    fire({ type: 'step', index: 0, total: 3, say: 'Click File.' }, { type: 'step', index: 1, total: 3, say: 'Click Save.' })
    fire({ type: 'done', text: '' })
    expect(s.step).not.toBeNull()
    fire({ type: 'step', index: 2, total: 3, say: 'Done! All steps complete. 🎉' }, { type: 'done', text: '' })
    expect(s.step).toBeNull()
    expect(s.messages.filter((m) => m.role === 'step').map((m) => m.role === 'step' && m.n)).toEqual([1, 2, 3])
  })

  it('step 0 already in the live answer adds no card and is not spoken again, but shows the step bar', () => {
    const { s, said, fire } = setup()
    fire({ type: 'say_delta', text: 'First, open the menu.' }, { type: 'step', index: 0, total: 2, say: 'open the menu.' })
    expect(s.messages.map((m) => m.role)).toEqual(['qev'])
    expect(s.step).toMatchObject({ index: 0, total: 2 })
    expect(said).toEqual([])
    fire({ type: 'step', index: 1, total: 2, say: 'open the menu.' })
    expect(s.messages.map((m) => m.role)).toEqual(['qev', 'step'])
  })

  it('agent card runs from start to end', () => {
    const { s, fire } = setup()
    s.busy = true
    fire(
      { type: 'agent', state: 'start', goal: 'Open Files' },
      { type: 'agent', state: 'step', n: 1, action: 'open' },
      { type: 'agent', state: 'done', say: 'Opened.' },
    )
    expect(s.agentRunning).toBe(true)
    fire({ type: 'agent', state: 'end' })
    expect(s.agentRunning).toBe(false)
    expect(s.busy).toBe(false)
    expect(s.messages.at(-1)).toMatchObject({ role: 'agent', goal: 'Open Files', steps: ['open'], state: 'done', final: 'Opened.' })
  })

  it('non-object payloads are ignored', () => {
    const { s, chat } = setup()
    for (const p of [null, 'say_delta', 5, ['x']]) chat.handleQev(p)
    expect(s.messages).toEqual([])
  })

  it('confirm cards are answered once, also from the hand page', () => {
    const { s, fire, calls } = setup()
    fire({ type: 'confirm', text: 'Send the mail?' }, { type: 'handconfirm', ok: true }, { type: 'handconfirm', ok: false })
    expect(s.messages.at(-1)).toMatchObject({ role: 'confirm', answered: true })
    expect(calls.filter(([n]) => n === 'agent_confirm')).toEqual([['agent_confirm', { ok: true }]])
  })
})

describe('hand questions', () => {
  it('handask asks without touching the message box or the attachments', async () => {
    const { s, calls, fire } = setup()
    s.draft = 'half typed'
    s.attachments = [{ kind: 'text', name: 'a.txt', text: 'x' }]
    fire({ type: 'handask', text: 'what is this circle?' })
    await Promise.resolve()
    expect(calls.find(([n]) => n === 'ask')?.[1]).toEqual({ text: 'what is this circle?', files: [] })
    expect(s.draft).toBe('half typed')
    expect(s.attachments).toHaveLength(1)
  })

  it('handask while busy drops the circle and says so', async () => {
    const { s, calls, fire } = setup()
    s.busy = true
    fire({ type: 'handask', text: 'another' })
    expect(calls).toEqual([['pen_region', { x: 0, y: 0, w: 0, h: 0 }]])
    expect(s.messages.at(-1)).toMatchObject({ role: 'note', text: "I'm still busy, so I skipped that circle. Circle again when I'm done." })
  })

  it('handstop stops a running answer with a note', async () => {
    const { s, chat, calls, fire } = setup()
    await chat.sendQuestion('long question here')
    fire({ type: 'handstop' })
    expect(s.busy).toBe(false)
    expect(s.stale).toBe(true)
    expect(calls.some(([n]) => n === 'stop_all')).toBe(true)
    expect(s.messages.at(-1)).toMatchObject({ role: 'note', text: 'Stopped ✋' })
  })
})

describe('sendQuestion', () => {
  it('adds the mode prefix and returns to auto', async () => {
    const { s, chat, calls } = setup()
    s.mode = 'research'
    await chat.sendQuestion('gold price')
    expect(calls.find(([n]) => n === 'ask')?.[1]).toEqual({ text: 'Research: gold price', files: [] })
    expect(s.mode).toBe('auto')
    expect(s.status).toBe('Thinking…')
  })

  it('auto mode classifies the question', async () => {
    const { chat, calls } = setup()
    await chat.sendQuestion('please open chrome')
    expect(calls.find(([n]) => n === 'ask')?.[1]?.text).toBe('Do it for me: please open chrome')
  })

  it('a file request opens the Create view instead of asking', async () => {
    const { chat, calls, opened } = setup()
    await chat.sendQuestion('make slides about volcanoes')
    expect(opened).toEqual(['pptx:make slides about volcanoes'])
    expect(calls.some(([n]) => n === 'ask')).toBe(false)
  })

  it('the same request with an image attached is asked', async () => {
    const { s, chat, calls } = setup()
    s.attachments = [{ kind: 'image', name: 'a.jpg', mime: 'image/jpeg', data: 'AA', thumb: 'data:' }]
    await chat.sendQuestion('make slides about volcanoes')
    expect(calls.find(([n]) => n === 'ask')?.[1]).toMatchObject({ text: 'make slides about volcanoes' })
    expect(s.status).toBe('Reading your files…')
    expect(s.attachments).toEqual([])
  })

  it('a failed ask shows its message and ends busy', async () => {
    const { s, chat } = setup((name) => (name === 'ask' ? Promise.reject('The server is busy.') : Promise.resolve(null)))
    await chat.sendQuestion('hello there')
    expect(s.busy).toBe(false)
    expect(s.messages.at(-1)).toMatchObject({ role: 'error', text: 'The server is busy.' })
  })

  it('nothing is sent while busy or without text', async () => {
    const { s, chat, calls } = setup()
    await chat.sendQuestion('   ')
    s.busy = true
    await chat.sendQuestion('hi there')
    expect(calls).toEqual([])
  })

  it('the do-it offer sends the question once with its phrase', async () => {
    const { s, chat, calls, fire } = setup()
    await chat.sendQuestion('how do I change my wallpaper')
    fire({ type: 'turn' }, { type: 'say_done', text: 'Open Settings.' }, { type: 'done', text: '' })
    const answer = s.messages.find((m) => m.role === 'qev')!
    expect(answer.role === 'qev' && answer.offerDo).toBe('how do I change my wallpaper')
    await chat.acceptDoOffer(answer.id)
    expect(calls.filter(([n]) => n === 'ask').at(-1)?.[1]?.text).toBe('Do it for me: how do I change my wallpaper')
  })

  it.each([
    ['an answer runs', (s: ReturnType<typeof createPanelState>) => (s.busy = true)],
    ['the agent runs', (s: ReturnType<typeof createPanelState>) => (s.agentRunning = true)],
    ['the microphone listens', (s: ReturnType<typeof createPanelState>) => (s.voice.on = true)],
  ])('a do-it press while %s keeps the offer and asks nothing', async (_what, makeBusy) => {
    const { s, chat, calls, fire } = setup()
    await chat.sendQuestion('how do I change my wallpaper')
    fire({ type: 'turn' }, { type: 'say_done', text: 'Open Settings.' }, { type: 'done', text: '' })
    const answer = s.messages.find((m) => m.role === 'qev')!
    makeBusy(s)
    const asks = calls.filter(([n]) => n === 'ask').length
    await chat.acceptDoOffer(answer.id)
    expect(calls.filter(([n]) => n === 'ask')).toHaveLength(asks)
    expect(answer.role === 'qev' && answer.offerDo).toBe('how do I change my wallpaper')
  })

  it('a do-it press during a guide ends the guide first; work started meanwhile keeps the offer', async () => {
    const { s, chat, calls, fire } = setup((name) => {
      // Another question starts while the guide is being stopped.
      if (name === 'stop_all') s.busy = true
      return Promise.resolve(null)
    })
    await chat.sendQuestion('how do I change my wallpaper')
    fire({ type: 'turn' }, { type: 'step', index: 0, total: 2, say: 'Open Settings.' })
    const card = s.messages.find((m) => m.role === 'step')!
    expect(card.role === 'step' && card.offerDo).toBe('how do I change my wallpaper')
    await chat.acceptDoOffer(card.id)
    expect(s.step).toBeNull()
    expect(calls.map(([n]) => n)).toContain('stop_all')
    expect(calls.filter(([n]) => n === 'ask')).toHaveLength(1)
    expect(card.role === 'step' && card.offerDo).toBe('how do I change my wallpaper')
  })
})

describe('break reminder', () => {
  const tick = () => new Promise((r) => setTimeout(r, 0))
  const cases: [string, Record<string, unknown>, number][] = [
    ['eight questions bring one note', {}, 1],
    ['breaks switched off', { brainBreaks: false }, 0],
    ['brain switched off', { brainOn: false }, 0],
  ]
  it.each(cases)('%s', async (_, cfg, notes) => {
    const { s, chat, fire } = setup()
    Object.assign(s.cfg, cfg)
    for (let i = 0; i < 9; i++) {
      await chat.sendQuestion(`question number ${i}`)
      fire({ type: 'done', text: '' })
    }
    await tick()
    expect(s.messages.filter((m) => m.role === 'note' && m.text.startsWith("You've been at this"))).toHaveLength(notes)
  })
})

describe('helpers', () => {
  it('sources keep https only, at most 6, titled by url when untitled', () => {
    const raw = [
      { url: 'http://a' },
      'x',
      { url: 'https://b.org' },
      ...Array.from({ length: 8 }, (_, i) => ({ url: `https://c${i}.org`, title: `c${i}` })),
    ]
    const kept = keepSources(raw)
    expect(kept).toHaveLength(6)
    expect(kept[0]).toEqual({ url: 'https://b.org', title: 'https://b.org' })
    expect(keepSources(null)).toEqual([])
  })
  it('a phrase is never added twice', () => {
    expect(withPrefix('Do it for me: ', 'do it for me: open x')).toBe('do it for me: open x')
    expect(withPrefix('Code: ', 'a loop')).toBe('Code: a loop')
  })
})
