import { describe, expect, it, vi } from 'vitest'
import { createBotEngine } from '../../panel/lib/bots/engine'
import { FULL_NOTICE, saveTeam, TRIMMED_NOTICE } from '../../panel/lib/bots/saver'
import { emptyTeam, loadTeam, storedTeam, voiceOf, type Bot, type BotTeam } from '../../panel/lib/bots/team'
import { ago, listGroups, totalUnread } from '../../panel/lib/bots/listing'
import { cutActionTag, historyFor, systemText } from '../../panel/lib/bots/words'
import { replies as made } from './creation_fixtures'

vi.mock('../../panel/lib/creation/build', () => ({
  buildCreationFile: async (kind: string) => ({ bytes: new Uint8Array([37, 80, 68, 70]), ext: kind === 'pptx' ? 'pptx' : 'pdf', mime: '' }),
  bytesToBase64: () => 'JVBERg==',
}))

describe('the action tag', () => {
  const long = 'x'.repeat(1501)
  // [answer, text left, tag action/kind/text or null]
  const table: [string, string, [string, string, string] | null][] = [
    ['Here it is.\n[[make:pptx: 8 slides on saving]]', 'Here it is.', ['make', 'pptx', '8 slides on saving']],
    ['Sure [[MAKE:PDF-Report:a report on bees]]  \n ', 'Sure', ['make', 'pdf-report', 'a report on bees']],
    ['[[research: price of rice]]', '', ['research', '', 'price of rice']],
    ['Look [[make: a poster of cats]]', 'Look', ['make', '', 'a poster of cats']],
    ['[[make:pptx: slides]] and more text', '[[make:pptx: slides]] and more text', null],
    ['Too short [[research:  ab]]', 'Too short [[research:  ab]]', null],
    [`Too long [[make:pdf: ${long}]]`, `Too long [[make:pdf: ${long}]]`, null],
    ['[[make:pdf: has ] bracket]]', '[[make:pdf: has ] bracket]]', null],
    ['[[draw: a cat please]]', '[[draw: a cat please]]', null],
  ]
  it.each(table)('%j', (answer, text, tag) => {
    const got = cutActionTag(answer)
    expect(got.text).toBe(text)
    expect(got.tag && [got.tag.action, got.tag.kind, got.tag.text]).toEqual(tag)
  })

  it('takes exactly 1,500 characters', () => {
    expect(cutActionTag(`[[research: ${'y'.repeat(1500)}]]`).tag?.text.length).toBe(1500)
  })
})

type Reply = string | ((system: string) => string)

function harness(replies: Record<string, Reply[]>, extra: Record<string, unknown> = {}) {
  const team = emptyTeam()
  const busy: Record<string, string> = {}
  const calls: { name: string; args: Record<string, unknown> }[] = []
  let clock = 1_000_000
  const spoken: string[] = []
  const engine = createBotEngine(team, busy, {
    invoke: async (name, args = {}) => {
      calls.push({ name, args })
      if (name === 'bot_reply') {
        const who = /^You are ([^,]+)/.exec(String(args.system))?.[1] ?? ''
        const next = replies[who]?.shift()
        if (next === undefined) throw new Error(`no reply left for ${who}`)
        return { text: typeof next === 'function' ? next(String(args.system)) : next }
      }
      if (name in extra) {
        const v = extra[name]
        if (v instanceof Error) throw v
        return v
      }
      return `/home/u/Documents/Mentovo Creations/${name}.pdf`
    },
    now: () => (clock += 1000),
    random: Math.random,
    changed: () => {},
    speak: (_bot, text) => spoken.push(text),
    looking: () => '',
  })
  const bot = (name: string, role = '') =>
    engine.createBot({ name, role, job: '', shape: 'star', color: '#22C55E', section: '', voice: '', talk: false }) as Bot
  const says = (chat: string) => (team.msgs[chat] ?? []).map((m) => `${team.bots.find((b) => b.id === m.from)?.name ?? m.from}: ${m.text}`)
  return { team, busy, calls, engine, bot, says, spoken }
}

describe('a bot turn', () => {
  it('cuts a make tag for slides, saves the deck and files it in the library', async () => {
    const h = harness(
      { Ada: ['Here is your deck.\n[[make:pptx: 8 slides on saving money]]'] },
      { create_content: JSON.stringify(made.pptx) },
    )
    const ada = h.bot('Ada', 'Teacher')
    await h.engine.send(ada.id, 'Make me slides on saving')
    expect(h.says(ada.id)).toEqual([
      'user: Make me slides on saving',
      'Ada: Here is your deck.',
      'Ada: 📄 “Saving money for teenagers” saved in Documents › Mentovo Creations (and in my Library).',
    ])
    expect(h.calls.map((c) => c.name)).toEqual(['bot_reply', 'create_content', 'create_save'])
    expect(h.calls[1].args).toEqual({ kind: 'pptx', prompt: '8 slides on saving money' })
    expect(h.calls[2].args).toMatchObject({ name: 'Saving money for teenagers', ext: 'pptx' })
    expect(h.team.library[ada.id]).toEqual([expect.objectContaining({ title: 'Saving money for teenagers', kind: 'pptx' })])
    expect(h.team.activity[ada.id].map((a) => a.text)).toEqual([
      'Answered you',
      'Made “Saving money for teenagers” (Slides (.pptx))',
      'Joined your team',
    ])
    expect(h.team.unread[ada.id]).toBe(1)
    expect(h.busy).toEqual({})
  })

  it('makes a PDF report for a kind that is not a document', async () => {
    const h = harness({ Ada: ['[[make:video: a clip of a volcano]]'] }, { create_content: JSON.stringify(made['pdf-notes']) })
    const ada = h.bot('Ada')
    await h.engine.send(ada.id, 'A video please')
    expect(h.calls[1]).toEqual({ name: 'create_content', args: { kind: 'pdf-report', prompt: 'a clip of a volcano' } })
  })

  it('notes a failed action with its message and is no longer busy', async () => {
    const h = harness({ Ada: ['On it. [[make:image: a cat in a hat]]'] }, { create_media: { error: 'x' } })
    const ada = h.bot('Ada')
    await h.engine.send(ada.id, 'draw a cat')
    expect(h.says(ada.id).slice(1)).toEqual(['Ada: On it.', "Ada: I couldn't finish that: Nothing came back. Try again."])
    expect(h.busy).toEqual({})
  })

  it('writes research as a note with up to four sources', async () => {
    const sources = Array.from({ length: 6 }, (_, i) => ({ url: `https://s${i}.example/`, title: i ? `S${i}` : '' }))
    const h = harness({ Ada: ['[[research: rice prices]]'] }, { helper_run: { text: ' Rice is up. ', sources } })
    const ada = h.bot('Ada')
    await h.engine.send(ada.id, 'rice?')
    expect(h.team.msgs[ada.id][1]).toMatchObject({
      note: true,
      text: 'Rice is up.\n\nSources:\n- [https://s0.example/](https://s0.example/)\n- [S1](https://s1.example/)\n- [S2](https://s2.example/)\n- [S3](https://s3.example/)',
    })
  })

  it('ignores an empty message and a message to a busy chat', async () => {
    const h = harness({})
    const ada = h.bot('Ada')
    await h.engine.send(ada.id, ' \u0000 ')
    h.busy[ada.id] = 'Ada is typing…'
    await h.engine.send(ada.id, 'hello')
    expect(h.calls).toEqual([])
  })

  it('sends the last 24 messages, labelled by sender', () => {
    const team: BotTeam = emptyTeam()
    const ada = { id: 'b1', name: 'Ada' } as Bot
    team.bots.push(ada, { id: 'b2', name: 'Bo' } as Bot)
    const chat = Array.from({ length: 30 }, (_, i) => ({ id: `m${i}`, at: i, from: 'user', text: `q${i}` }))
    chat.push(
      { id: 'x', at: 1, from: 'b1', text: 'mine' },
      { id: 'y', at: 2, from: 'b2', text: 'bo' },
      { id: 'z', at: 3, from: 'b9', text: 'gone' },
    )
    chat.push({ id: 'n', at: 4, from: 'b1', text: 'saved', note: true } as never)
    const h = historyFor(ada, chat, team)
    expect(h).toHaveLength(24)
    expect(h.slice(-4)).toEqual([
      { who: 'Ada', mine: true, text: 'mine' },
      { who: 'Bo', mine: false, text: 'bo' },
      { who: 'bot', mine: false, text: 'gone' },
      { who: 'bot', mine: true, text: 'saved' },
    ])
  })
})

describe('a team room', () => {
  function room(replies: Record<string, Reply[]>) {
    const h = harness(replies)
    const [lead, bo, cy] = [h.bot('Lea', 'Lead'), h.bot('Bo'), h.bot('Cy')]
    const r = h.engine.createRoom('Staff', [lead.id, bo.id, cy.id], '')
    if (typeof r === 'string') throw new Error(r)
    return { ...h, r, lead, bo, cy }
  }

  // [what, user text, replies, who spoke in order]
  const table: [string, string, Record<string, Reply[]>, string[]][] = [
    ['no mention goes to the lead alone', 'Plan the week', { Lea: ['Done.'] }, ['Lea']],
    [
      'the lead hands to both, then sums up',
      'Plan the week',
      { Lea: ['@Cy and @bo, your turn.', 'Summary.'], Cy: ['Cy part.'], Bo: ['Bo part.'] },
      ['Lea', 'Cy', 'Bo', 'Lea is summing up…', 'Lea'],
    ],
    [
      'mentions by the user go in member order',
      '@Cy @Bo tell me',
      { Bo: ['Bo here.'], Cy: ['Cy here.'], Lea: ['Summary.'] },
      ['Bo', 'Cy', 'Lea is summing up…', 'Lea'],
    ],
    ['a name must end at a word boundary', '@Bob hi', { Lea: ['Hi.'] }, ['Lea']],
    [
      'nobody answers twice, however often they are mentioned',
      'go',
      { Lea: ['@Bo', 'Summary.'], Bo: ['@Lea @Cy'], Cy: ['@Bo @Lea'] },
      ['Lea', 'Bo', 'Cy', 'Lea is summing up…', 'Lea'],
    ],
  ]
  it.each(table)('%s', async (_, text, replies, order) => {
    const h = room(replies)
    await h.engine.send(h.r.id, text)
    const spoke = h.team.msgs[h.r.id].slice(1).map((m) => (m.from === 'sys' ? m.text : h.team.bots.find((b) => b.id === m.from)?.name))
    expect(spoke).toEqual(order)
  })

  it('never gives more than five answers before the summary', async () => {
    const names = ['A1', 'A2', 'A3', 'A4', 'A5', 'A6', 'A7']
    const replies: Record<string, Reply[]> = {}
    for (const n of names) replies[n] = [names.map((m) => `@${m}`).join(' ')]
    replies.A1.push('Summary.')
    const h = harness(replies)
    const bots = names.map((n) => h.bot(n))
    const r = h.engine.createRoom(
      'Big',
      bots.map((b) => b.id),
      bots[0].id,
    ) as { id: string }
    await h.engine.send(r.id, 'hello')
    const spoke = h.team.msgs[r.id].slice(1).map((m) => (m.from === 'sys' ? 'sys' : h.team.bots.find((b) => b.id === m.from)?.name))
    expect(spoke).toEqual(['A1', 'A2', 'A3', 'A4', 'A5', 'sys', 'A1'])
  })

  it('tells each member who is in the room and who leads', () => {
    const h = room({})
    const system = systemText(h.bo, h.team, h.r)
    expect(system).toContain('You are in the team room "Staff" with: @Lea (Lead), @Bo (helper), @Cy (helper).  To ask a teammate')
    expect(systemText(h.lead, h.team, h.r)).toContain('You are the LEAD:')
  })

  it('refuses a room without a name or with one bot', () => {
    const h = room({})
    expect(h.engine.createRoom('  ', [h.bo.id, h.cy.id], '')).toBe('Name the room and pick at least 2 bots.')
    expect(h.engine.createRoom('Duo', [h.bo.id, h.bo.id], '')).toBe('Name the room and pick at least 2 bots.')
  })
})

describe('the store', () => {
  it('keeps the last 200 messages of a chat of 250', () => {
    const team = emptyTeam()
    team.bots.push({ id: 'b1' } as Bot)
    team.msgs.b1 = Array.from({ length: 250 }, (_, i) => ({ id: `m${i}`, at: i, from: 'user', text: `t${i}` }))
    const saved = loadTeam(JSON.parse(storedTeam(team)))
    expect(saved.msgs.b1).toHaveLength(200)
    expect(saved.msgs.b1[0].text).toBe('t50')
  })

  it('uses a stored object only when it has a bots list', () => {
    expect(loadTeam({ rooms: [{ id: 'r' }] })).toEqual(emptyTeam())
    expect(loadTeam({ bots: [], unread: { r1: 2 } })).toMatchObject({ rooms: [], unread: { r1: 2 }, routines: [] })
    expect(loadTeam('nonsense')).toEqual(emptyTeam())
    expect(loadTeam({ bots: [], msgs: [1], rooms: {}, routines: null })).toEqual(emptyTeam())
  })

  it('keeps nothing of a bot removed while it was answering', async () => {
    let answer: (v: unknown) => void = () => {}
    const team = emptyTeam()
    const engine = createBotEngine(
      team,
      {},
      {
        invoke: () => new Promise((r) => (answer = r)),
        now: () => 5,
        random: () => 0,
        changed: () => {},
        speak: () => {},
        looking: () => '',
      },
    )
    const ada = engine.createBot({ name: 'Ada', role: '', job: '', shape: '', color: '', section: '', voice: '', talk: false }) as Bot
    const sent = engine.send(ada.id, 'hello')
    engine.removeBot(ada.id)
    answer({ text: 'Hi!' })
    await sent
    expect(team).toEqual(emptyTeam())
  })

  it('removes a bot with its rooms membership, routines, chat, library and activity', () => {
    const h = harness({})
    const [a, b, c] = [h.bot('A'), h.bot('B'), h.bot('C')]
    const r = h.engine.createRoom('Room', [a.id, b.id, c.id], a.id) as { id: string; members: string[]; lead: string }
    h.engine.addRoutine({ bot: a.id, title: '', task: 'Do it daily', every: 'daily', time: '08:00', day: 1, date: '' })
    h.engine.addRoutine({ bot: b.id, title: '', task: 'Do it daily', every: 'daily', time: '08:00', day: 1, date: '' })
    h.team.msgs[a.id] = [{ id: 'm', at: 1, from: 'user', text: 'hi' }]
    h.team.library[a.id] = [{ title: 'T', kind: 'pptx', path: '/p', at: 1 }]
    h.team.unread[a.id] = 2
    h.engine.removeBot(a.id)
    expect(h.team.bots.map((x) => x.name)).toEqual(['B', 'C'])
    expect(r).toMatchObject({ members: [b.id, c.id], lead: b.id })
    expect(h.team.routines.map((x) => x.bot)).toEqual([b.id])
    for (const m of [h.team.msgs, h.team.library, h.team.activity, h.team.unread]) expect(a.id in m).toBe(false)
    h.engine.removeRoom(r.id)
    expect(h.team.rooms).toEqual([])
  })

  it('picks a voice from the id when none was chosen', () => {
    expect(voiceOf({ id: 'b', voice: '' })).toBe('Andromeda')
    expect(voiceOf({ id: 'be', voice: '' })).toBe('Zeus')
    expect(voiceOf({ id: 'b', voice: 'Luna' })).toBe('Luna')
  })
})

describe('saving over the quota', () => {
  // A storage that holds at most `room` characters, as page storage does.
  function quota(room: number) {
    let stored = ''
    return {
      write: (text: string) => {
        if (text.length > room) return false
        stored = text
        return true
      },
      stored: () => stored,
    }
  }
  function bigTeam(messages: number) {
    const team = emptyTeam()
    team.bots.push({ id: 'b1', name: 'A' } as Bot)
    team.msgs.b1 = Array.from({ length: messages }, (_, i) => ({ id: `m${i}`, at: i, from: 'user', text: 'x'.repeat(1000) }))
    return team
  }

  it('keeps everything when it fits', () => {
    const q = quota(1e6)
    expect(saveTeam(bigTeam(10), q.write)).toBe('')
    expect(loadTeam(JSON.parse(q.stored())).msgs.b1).toHaveLength(10)
  })

  it('keeps the newest messages and says so when the whole store does not fit', () => {
    const q = quota(120_000)
    expect(saveTeam(bigTeam(150), q.write)).toBe(TRIMMED_NOTICE)
    expect(loadTeam(JSON.parse(q.stored())).msgs.b1.map((m) => m.id)[0]).toBe('m50')
  })

  it('loses nothing already stored when even a trimmed save fails', () => {
    const q = quota(30_000)
    const small = bigTeam(20)
    expect(saveTeam(small, q.write)).toBe('')
    const before = q.stored()
    const big = bigTeam(200)
    expect(saveTeam(big, q.write)).toBe(FULL_NOTICE)
    expect(q.stored()).toBe(before)
    expect(big.msgs.b1).toHaveLength(200)
  })
})

describe('the list', () => {
  const bot = (id: string, name: string, extra: Partial<Bot> = {}) =>
    ({ id, name, role: '', job: '', shape: 'blob', color: '#FF7A1A', section: '', voice: '', talk: false, at: 1, ...extra }) as Bot
  function team(): BotTeam {
    const t = emptyTeam()
    t.bots.push(
      bot('b1', 'Ada', { role: 'Tutor', at: 5 }),
      bot('b2', 'Bo', { section: 'Work', at: 2 }),
      bot('b3', 'Cy', { at: 9 }),
      bot('b4', 'Di', { section: 'Art' }),
    )
    t.rooms.push({ id: 'r1', name: 'Staff', members: ['b1', 'b2', 'b3', 'b4'], lead: 'b1', at: 1 })
    t.msgs.b1 = [{ id: 'm', at: 20, from: 'b1', text: 'See **this** [link](https://x.example/)' }]
    return t
  }

  it('puts rooms first, then sections alphabetically, newest activity first', () => {
    const groups = listGroups(team(), {}, '')
    expect(groups.map((g) => [g.title, g.rows.map((r) => r.name)])).toEqual([
      ['Team rooms', ['Staff']],
      ['Art', ['Di']],
      ['My bots', ['Ada', 'Cy']],
      ['Work', ['Bo']],
    ])
    const [room] = groups[0].rows
    expect([room.faces.length, room.line]).toEqual([3, '4 bots'])
    expect(groups[2].rows.map((r) => r.line)).toEqual(['See this link', 'Say hello'])
  })

  it('shows the busy text and searches names, last messages and roles', () => {
    const t = team()
    expect(
      listGroups(t, { b3: 'Cy is typing…' }, '')
        .flatMap((g) => g.rows)
        .find((r) => r.id === 'b3')?.line,
    ).toBe('Cy is typing…')
    expect(listGroups(t, {}, 'TUTOR').flatMap((g) => g.rows.map((r) => r.name))).toEqual(['Ada'])
    expect(listGroups(t, {}, 'link').flatMap((g) => g.rows.map((r) => r.name))).toEqual(['Ada'])
    expect(listGroups(t, {}, 'zzz')).toEqual([])
  })

  it('adds every unread reply for the header badge, of bots and rooms alike', () => {
    const t = team()
    expect(totalUnread(t)).toBe(0)
    t.unread = { b1: 2, r1: 3 }
    expect(totalUnread(t)).toBe(5)
    // A damaged stored count never turns the badge into nonsense.
    t.unread = { b1: 2, b2: Number.NaN, b3: -4 }
    expect(totalUnread(t)).toBe(2)
  })

  it('reads times as now, minutes, hours or a date', () => {
    const now = 1_000_000_000
    expect([ago(now - 59_000, now), ago(now - 61_000, now), ago(now - 3 * 3_600_000, now)]).toEqual(['now', '1m', '3h'])
    expect(ago(now - 2 * 86_400_000, now)).toBe(new Date(now - 2 * 86_400_000).toLocaleDateString())
  })
})
