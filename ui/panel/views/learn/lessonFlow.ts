// What the lesson player shows and says, apart from its template: the
// lesson's parts read defensively, and the result texts.
import { levelName, passMark } from '../../lib/courseProgress'

export interface Card {
  title: string
  body: string
  example: string
  visual: unknown
}

export interface Question {
  q: string
  options: string[]
  answer: number
  why: string
}

export interface Lesson {
  title: string
  cards: Card[]
  quiz: Question[]
}

const text = (v: unknown) => (typeof v === 'string' ? v : '')
// A number or true/false option shows as written; a list or object has no
// text of its own (and String() of one whose "toString" is data throws).
const optionText = (v: unknown) => (typeof v === 'object' && v !== null ? '' : String(v))

export function readLesson(raw: unknown): Lesson {
  const r = raw && typeof raw === 'object' ? (raw as Record<string, unknown>) : {}
  const list = (v: unknown) => (Array.isArray(v) ? v.filter((x) => x && typeof x === 'object') : []) as Record<string, unknown>[]
  return {
    title: text(r.title),
    cards: list(r.cards).map((c) => ({ title: text(c.title), body: text(c.body), example: text(c.example), visual: c.visual ?? null })),
    quiz: list(r.quiz).map((q) => ({
      q: text(q.q),
      options: Array.isArray(q.options) ? q.options.map(optionText) : [],
      answer: typeof q.answer === 'number' ? q.answer : -1,
      why: text(q.why),
    })),
  }
}

export function hasSteps(visual: unknown): boolean {
  if (!visual || typeof visual !== 'object') return false
  const steps = (visual as Record<string, unknown>).steps
  return Array.isArray(steps) && steps.length > 0
}

export interface ResultTexts {
  passed: boolean
  spoken: string
  shown: string
}

export function resultTexts(score: number, total: number, level: number): ResultTexts {
  const mark = passMark(total)
  if (score < mark) {
    return {
      passed: false,
      spoken: `You scored ${score} out of ${total}. You need ${mark} to pass. Let's try again.`,
      shown: `You need ${mark} to pass. Getting it wrong is how the brain finds the idea: have another go, from a fresh angle.`,
    }
  }
  if (level >= 3) {
    return {
      passed: true,
      spoken: `You scored ${score} out of ${total} and finished all three levels. Your certificate is ready.`,
      shown: 'All three levels done. Your certificate is ready.',
    }
  }
  return {
    passed: true,
    spoken: `You scored ${score} out of ${total}. Level ${level} passed.`,
    shown: `Level ${level} passed. Ready for ${levelName(level + 1).toLowerCase()}?`,
  }
}
