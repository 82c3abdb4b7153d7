// Routine times in local time on a fake clock, with a zone that changes its
// clocks: the coming run keeps the chosen clock time across the change.
process.env.TZ = 'Europe/London'

import { describe, expect, it } from 'vitest'
import { nextRun, scheduleText, type Schedule } from '../../panel/lib/bots/schedule'
import { createBotEngine, LATE_LIMIT } from '../../panel/lib/bots/engine'
import { emptyTeam, type Bot } from '../../panel/lib/bots/team'

// Local wall-clock time in London, as a readable string.
const local = (ms: number | null) => {
  if (ms === null) return null
  const d = new Date(ms)
  const p = (n: number) => String(n).padStart(2, '0')
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())} ${p(d.getHours())}:${p(d.getMinutes())} ${d.getTimezoneOffset() === 0 ? 'GMT' : 'BST'}`
}
const at = (iso: string) => new Date(iso).getTime()
const s = (every: Schedule['every'], time: string, extra: Partial<Schedule> = {}): Schedule => ({ every, time, day: 1, date: '', ...extra })

describe('next run, Europe/London', () => {
  it('runs in the London zone', () => {
    expect(new Date(at('2026-07-01T12:00:00Z')).getTimezoneOffset()).toBe(-60)
    expect(new Date(at('2026-01-01T12:00:00Z')).getTimezoneOffset()).toBe(0)
  })

  // [what, schedule, now (UTC), expected local time]
  const table: [string, Schedule, string, string | null][] = [
    ['daily 07:00 saved at 07:30 runs tomorrow', s('daily', '07:00'), '2026-01-14T07:30:00Z', '2026-01-15 07:00 GMT'],
    ['daily 08:00 before its time runs today', s('daily', '08:00'), '2026-01-14T07:59:00Z', '2026-01-14 08:00 GMT'],
    ['daily 08:00 over the spring change keeps 08:00 BST', s('daily', '08:00'), '2026-03-28T09:00:00Z', '2026-03-29 08:00 BST'],
    ['daily 08:00 over the autumn change keeps 08:00 GMT', s('daily', '08:00'), '2026-10-24T09:00:00Z', '2026-10-25 08:00 GMT'],
    ['weekdays on a Friday evening runs on Monday', s('weekdays', '08:00'), '2026-01-16T19:00:00Z', '2026-01-19 08:00 GMT'],
    [
      'weekly Sunday created on a Sunday after its time runs in 7 days',
      s('weekly', '09:00', { day: 0 }),
      '2026-01-18T10:00:00Z',
      '2026-01-25 09:00 GMT',
    ],
    ['weekly Sunday across the spring change', s('weekly', '09:00', { day: 0 }), '2026-03-22T10:00:00Z', '2026-03-29 09:00 BST'],
    ['hourly :15 at 10:20 runs at 11:15', s('hourly', '08:15'), '2026-01-14T10:20:00Z', '2026-01-14 11:15 GMT'],
    ['hourly in the repeated autumn hour runs an hour later', s('hourly', '00:15'), '2026-10-25T00:20:00Z', '2026-10-25 01:15 GMT'],
    ['hourly at the minute itself waits an hour', s('hourly', '08:20'), '2026-01-14T10:20:00Z', '2026-01-14 11:20 GMT'],
    ['once in the future', s('once', '18:30', { date: '2026-04-02' }), '2026-03-20T09:00:00Z', '2026-04-02 18:30 BST'],
    ['once in the past has no run', s('once', '08:00', { date: '2026-01-14' }), '2026-01-14T09:00:00Z', null],
    ['once without a date has no run', s('once', '08:00'), '2026-01-14T09:00:00Z', null],
    ['an unreadable time counts as 8:00', s('daily', '27:00'), '2026-01-14T07:00:00Z', '2026-01-14 08:00 GMT'],
  ]
  it.each(table)('%s', (_, sched, now, want) => {
    expect(local(nextRun(sched, at(now)))).toBe(want)
  })

  it('names each schedule', () => {
    expect([
      scheduleText(s('hourly', '8:05')),
      scheduleText(s('weekly', '9:30', { day: 0 })),
      scheduleText(s('once', '07:00', { date: '2026-04-02' })),
      scheduleText(s('daily', '07:00')),
      scheduleText(s('weekdays', '08:00')),
    ]).toEqual([
      'Every hour at :05',
      'Every Sunday at 9:30',
      'Once on 2026-04-02 at 7:00',
      'Every day at 7:00',
      'Every weekday (Mon–Fri) at 8:00',
    ])
  })
})

describe('the routine runner', () => {
  function setup(now: number) {
    const team = emptyTeam()
    const busy: Record<string, string> = {}
    const clock = { now }
    const calls: string[] = []
    let release: (v: unknown) => void = () => {}
    const engine = createBotEngine(team, busy, {
      invoke: (name) => {
        calls.push(name)
        return new Promise((r) => (release = r))
      },
      now: () => clock.now,
      random: () => 0.5,
      changed: () => {},
      speak: () => {},
      looking: () => '',
    })
    const bot = engine.createBot({ name: 'Buddy', role: '', job: '', shape: 'blob', color: '', section: '', voice: '', talk: false }) as Bot
    return { team, busy, clock, calls, engine, bot, answer: (text: string) => release({ text }) }
  }

  it('refuses routines it cannot schedule', () => {
    const { engine, bot } = setup(at('2026-01-14T09:00:00Z'))
    const base = { bot: bot.id, title: '', task: 'Plan my day', every: 'daily', time: '08:00', day: 1, date: '' }
    expect(engine.addRoutine({ ...base, bot: 'nobody' })).toBe('Pick a bot.')
    expect(engine.addRoutine({ ...base, task: ' \u0007a ' })).toBe('Tell the bot what to do.')
    expect(engine.addRoutine({ ...base, every: 'once', date: '2026-01-14' })).toBe('That time has already passed. Pick a later one.')
  })

  it('skips a run 13 hours late, reschedules it from now and says why', () => {
    const t = setup(at('2026-01-14T07:30:00Z'))
    const r = t.engine.addRoutine({
      bot: t.bot.id,
      title: 'Morning plan',
      task: 'Plan my day',
      every: 'daily',
      time: '08:00',
      day: 1,
      date: '',
    })
    if (typeof r === 'string') throw new Error(r)
    t.clock.now = (r.next as number) + 13 * 3_600_000
    t.engine.check()
    expect(t.calls).toEqual([])
    expect(r.runs).toBe(0)
    expect(local(r.next)).toBe('2026-01-15 08:00 GMT')
    expect(t.team.activity[t.bot.id][0].text).toBe('Skipped “Morning plan” (Mentovo was closed)')
  })

  it('runs a due routine once, and a busy bot waits for a later check', async () => {
    const t = setup(at('2026-01-14T07:30:00Z'))
    const r = t.engine.addRoutine({
      bot: t.bot.id,
      title: '',
      task: 'Give me three tasks for today',
      every: 'daily',
      time: '08:00',
      day: 1,
      date: '',
    })
    if (typeof r === 'string') throw new Error(r)
    t.busy[t.bot.id] = 'Buddy is typing…'
    t.clock.now = (r.next as number) + LATE_LIMIT - 60_000
    t.engine.check()
    expect(t.calls).toEqual([])
    delete t.busy[t.bot.id]
    t.engine.check()
    t.engine.check()
    expect(t.calls).toEqual(['bot_reply'])
    expect(r.runs).toBe(1)
    expect(r.title).toBe('Give me three tasks for today')
    expect(local(r.next)).toBe('2026-01-15 08:00 GMT')
    expect(t.team.msgs[t.bot.id][0]).toMatchObject({
      from: 'user',
      text: 'Give me three tasks for today',
      routine: 'Give me three tasks for today',
    })
    t.answer('Here you go.')
    await new Promise((ok) => setTimeout(ok, 0))
    expect(t.busy).toEqual({})
    expect(t.team.msgs[t.bot.id].map((m) => m.text)).toEqual(['Give me three tasks for today', 'Here you go.'])
  })

  it('switches a once routine off after its run', () => {
    const t = setup(at('2026-01-14T07:30:00Z'))
    const r = t.engine.addRoutine({
      bot: t.bot.id,
      title: 'Call',
      task: 'Remind me to call',
      every: 'once',
      time: '09:00',
      day: 1,
      date: '2026-01-14',
    })
    if (typeof r === 'string') throw new Error(r)
    t.clock.now = at('2026-01-14T09:00:30Z')
    t.engine.check()
    expect(r).toMatchObject({ on: false, next: null, runs: 1 })
  })
})
