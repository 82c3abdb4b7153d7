// When a routine runs next, in the user's local time. Days are stepped with
// the calendar (a new Date for each day), never by adding 24 hours, so a
// routine keeps its clock time across a daylight-saving change.
import type { Every, Routine } from './team'

export const EVERY: Every[] = ['daily', 'weekdays', 'weekly', 'hourly', 'once']
export const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday']

export type Schedule = Pick<Routine, 'every' | 'time' | 'day' | 'date'>

export const pickEvery = (v: unknown): Every => (EVERY.includes(v as Every) ? (v as Every) : 'daily')
export const pickTime = (v: unknown): string => (typeof v === 'string' && /^\d{1,2}:\d{2}$/.test(v) ? v : '08:00')
export const pickDay = (v: unknown): number => (typeof v === 'number' && Number.isInteger(v) && v >= 0 && v <= 6 ? v : 1)
export const pickDate = (v: unknown): string => (typeof v === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(v) ? v : '')

export function readTime(time: string): { h: number; m: number } {
  const match = /^(\d{1,2}):(\d{2})$/.exec(time)
  if (!match) return { h: 8, m: 0 }
  const h = Number(match[1])
  const m = Number(match[2])
  return h > 23 || m > 59 ? { h: 8, m: 0 } : { h, m }
}

function fits(every: Every, weekday: number, day: number): boolean {
  if (every === 'weekdays') return weekday >= 1 && weekday <= 5
  if (every === 'weekly') return weekday === day
  return true
}

// The coming run strictly after `after` (ms since the epoch), or null.
export function nextRun(s: Schedule, after: number): number | null {
  const { h, m } = readTime(s.time)
  const t = new Date(after)
  if (s.every === 'hourly') {
    // Measured from the start of this local hour, so an hour repeated by a
    // daylight-saving change still gets its run.
    const hourStart = after - t.getMinutes() * 60_000 - t.getSeconds() * 1000 - t.getMilliseconds()
    const at = hourStart + m * 60_000
    return at > after ? at : at + 3_600_000
  }
  if (s.every === 'once') {
    const d = /^(\d{4})-(\d{2})-(\d{2})$/.exec(s.date)
    if (!d) return null
    const at = new Date(Number(d[1]), Number(d[2]) - 1, Number(d[3]), h, m).getTime()
    return at > after ? at : null
  }
  for (let i = 0; i < 8; i++) {
    const day = new Date(t.getFullYear(), t.getMonth(), t.getDate() + i, h, m)
    if (day.getTime() > after && fits(s.every, day.getDay(), s.day)) return day.getTime()
  }
  return null
}

export function scheduleText(s: Schedule): string {
  const { h, m } = readTime(s.time)
  const mm = String(m).padStart(2, '0')
  const time = `${h}:${mm}`
  if (s.every === 'hourly') return `Every hour at :${mm}`
  if (s.every === 'weekly') return `Every ${WEEKDAYS[s.day] ?? 'Monday'} at ${time}`
  if (s.every === 'once') return `Once on ${s.date} at ${time}`
  if (s.every === 'weekdays') return `Every weekday (Mon–Fri) at ${time}`
  return `Every day at ${time}`
}

export function isoDate(d: Date): string {
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`
}
