import { describe, expect, it } from 'vitest'

process.env.TZ = 'America/New_York'

const { awardXp, dayKey, greeting, isoDay, levelFor, levelProgress, readXp, routineFor, yesterdayKey } = await import('../../panel/lib/xp')

describe('levels', () => {
  const cases: [number, number, number][] = [
    [0, 1, 0],
    [20, 1, 50],
    [39, 1, 98],
    [40, 2, 0],
    [100, 2, 50],
    [160, 3, 0],
    [360, 4, 0],
  ]
  it.each(cases)('%i points → level %i at %i%%', (pts, level, pct) => {
    expect(levelFor(pts)).toBe(level)
    expect(levelProgress(pts)).toBe(pct)
  })
})

describe('streaks', () => {
  it('keys are unpadded local dates', () => {
    expect(dayKey(new Date(2026, 0, 5, 10))).toBe('2026-1-5')
    expect(isoDay(new Date(2026, 0, 5, 10))).toBe('2026-01-05')
  })

  it('consecutive days count up and cheer', () => {
    const first = awardXp(readXp(null), 10, new Date(2026, 4, 1, 9))
    expect(first.xp).toEqual({ pts: 10, streak: 1, last: '2026-5-1', best: 1 })
    expect(first.cheer).toBeNull()
    const second = awardXp(first.xp, 10, new Date(2026, 4, 2, 9))
    expect(second.xp.streak).toBe(2)
    expect(second.cheer).toBe('2-day streak! Keep it going.')
    const sameDay = awardXp(second.xp, 20, new Date(2026, 4, 2, 23))
    expect(sameDay.xp.streak).toBe(2)
    expect(sameDay.cheer).toBe("Level 2! You're getting smarter every day.")
  })

  it('a gap resets to 1 and keeps the best', () => {
    const r = awardXp({ pts: 5, streak: 4, last: '2026-5-1', best: 4 }, 10, new Date(2026, 4, 3, 9))
    expect(r.xp.streak).toBe(1)
    expect(r.xp.best).toBe(4)
  })

  // 8 March 2026 is 23 hours long in New York: 24 hours before 00:30 on the
  // 9th is still the 7th, yet the streak must continue.
  it('yesterday is a calendar day across the spring change', () => {
    const now = new Date(2026, 2, 9, 0, 30)
    expect(yesterdayKey(now)).toBe('2026-3-8')
    expect(dayKey(new Date(now.getTime() - 24 * 3600_000))).toBe('2026-3-7')
    expect(awardXp({ pts: 0, streak: 3, last: '2026-3-8', best: 3 }, 10, now).xp.streak).toBe(4)
  })

  it('yesterday is a calendar day across the autumn change', () => {
    const now = new Date(2026, 10, 1, 23, 30)
    expect(yesterdayKey(now)).toBe('2026-10-31')
    expect(awardXp({ pts: 0, streak: 1, last: '2026-11-1', best: 1 }, 10, now).xp.streak).toBe(1)
  })

  it('a broken record reads as empty', () => {
    expect(readXp({ pts: 'x', streak: -2, last: 4, best: NaN })).toEqual({ pts: 0, streak: 0, last: '', best: 0 })
  })
})

describe('home content by hour', () => {
  const cases: [number, string, string][] = [
    [4, 'Good morning', 'Wind down'],
    [5, 'Good morning', 'Morning brief'],
    [11, 'Good morning', 'Focus sprint'],
    [12, 'Good afternoon', 'Focus sprint'],
    [17, 'Good afternoon', 'Evening review'],
    [18, 'Good evening', 'Evening review'],
    [21, 'Good evening', 'Wind down'],
  ]
  it.each(cases)('%i h', (hour, greet, routine) => {
    expect(greeting(hour)).toBe(greet)
    expect(routineFor(hour).title).toBe(routine)
  })
  it('greets by name', () => {
    expect(greeting(9, ' Aisha ')).toBe('Good morning, Aisha')
  })
})
