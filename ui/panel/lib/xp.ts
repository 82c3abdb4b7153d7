export interface Xp {
  pts: number
  streak: number
  last: string
  best: number
}

export const EMPTY_XP: Xp = { pts: 0, streak: 0, last: '', best: 0 }

export function readXp(raw: unknown): Xp {
  if (!raw || typeof raw !== 'object') return { ...EMPTY_XP }
  const r = raw as Record<string, unknown>
  const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? Math.floor(v) : 0)
  return { pts: num(r.pts), streak: num(r.streak), last: typeof r.last === 'string' ? r.last : '', best: num(r.best) }
}

export function levelFor(pts: number): number {
  return Math.floor(Math.sqrt(Math.max(0, pts) / 40)) + 1
}

export function levelProgress(pts: number): number {
  const l = levelFor(pts)
  const low = 40 * (l - 1) ** 2
  const high = 40 * l ** 2
  return Math.round(((pts - low) / (high - low)) * 100)
}

export function dayKey(d: Date): string {
  return `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`
}

// Yesterday is a calendar day: 24 hours back lands on the wrong date around a
// daylight-saving change.
export function yesterdayKey(d: Date): string {
  return dayKey(new Date(d.getFullYear(), d.getMonth(), d.getDate() - 1))
}

export function isoDay(d: Date): string {
  const p = (n: number) => String(n).padStart(2, '0')
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}`
}

export function awardXp(xp: Xp, points: number, now: Date): { xp: Xp; cheer: string | null } {
  const before = levelFor(xp.pts)
  const next = { ...xp }
  let cheer: string | null = null
  const today = dayKey(now)
  if (next.last !== today) {
    next.streak = next.last === yesterdayKey(now) ? next.streak + 1 : 1
    next.last = today
    next.best = Math.max(next.best, next.streak)
    if (next.streak > 1) cheer = `${next.streak}-day streak! Keep it going.`
  }
  next.pts += points
  const after = levelFor(next.pts)
  if (after > before) cheer = `Level ${after}! You're getting smarter every day.`
  return { xp: next, cheer }
}

export function greeting(hour: number, name?: string): string {
  const base = hour < 12 ? 'Good morning' : hour < 18 ? 'Good afternoon' : 'Good evening'
  const n = (name ?? '').trim()
  return n ? `${base}, ${n}` : base
}

export interface Routine {
  icon: string
  title: string
  line: string
  ask: string
}

const ROUTINES: Routine[] = [
  {
    icon: 'sun',
    title: 'Morning brief',
    line: 'Plan your day in two minutes',
    ask: 'Good morning! Help me plan my day: ask me what I have on today, then give me a short, realistic plan with my top 3 priorities and when to do them.',
  },
  {
    icon: 'target',
    title: 'Focus sprint',
    line: '25 minutes on what matters most',
    ask: 'Help me focus: ask what my most important task is right now, break it into small steps, and coach me through a 25-minute focus sprint.',
  },
  {
    icon: 'calendar',
    title: 'Evening review',
    line: 'What went well, what is next',
    ask: 'Help me review my day: ask what I got done and what got stuck, then help me set up tomorrow in a few lines.',
  },
  {
    icon: 'moon',
    title: 'Wind down',
    line: 'Clear your head for good sleep',
    ask: 'Help me wind down for sleep: a calm 3-minute reflection on today, one thing I am grateful for, and a simple plan so my mind can rest.',
  },
]

export function routineFor(hour: number): Routine {
  if (hour >= 5 && hour < 11) return ROUTINES[0]
  if (hour >= 11 && hour < 17) return ROUTINES[1]
  if (hour >= 17 && hour < 21) return ROUTINES[2]
  return ROUTINES[3]
}
