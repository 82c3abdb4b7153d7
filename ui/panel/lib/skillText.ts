// A skill recording's picture list and the skill file text written from a
// draft or the form. No DOM here.

export interface SkillFrame {
  jpeg: string
  title: string
  app: string
  t: string
}

export const FRAME_EVERY_MS = 3000
export const RECORD_LIMIT_S = 600
export const FRAMES_KEPT = 120
export const FRAMES_SENT = 14

export function sampleEvenly<T>(list: T[], n: number): T[] {
  if (list.length <= n) return list
  const out: T[] = []
  for (let r = 0; r < n; r++) out.push(list[Math.round((r * (list.length - 1)) / (n - 1))])
  return out
}

export function clock(secs: number): string {
  const s = Math.max(0, Math.floor(secs))
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`
}

// A picture of the same window whose JPEG hardly changed adds nothing.
export function addFrame(frames: SkillFrame[], frame: SkillFrame): SkillFrame[] {
  const last = frames[frames.length - 1]
  if (last && last.title === frame.title && Math.abs(last.jpeg.length - frame.jpeg.length) < 200) return frames
  const next = [...frames, frame]
  return next.length > FRAMES_KEPT ? sampleEvenly(next, 60) : next
}

export function stepLines(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((l) => l.replace(/^\s*\d+[.)]\s*/, '').trim())
    .filter((l) => l !== '')
}

export function draftSkillText(title: string, when: string, steps: string[], tips: string[]): string {
  let text = `# ${title}\nwhen: ${when || title}\n${steps.map((s, i) => `${i + 1}. ${s}`).join('\n')}\n`
  if (tips.length) text += `\nTips:\n${tips.map((t) => `- ${t}`).join('\n')}\n`
  return text
}

export function formSkillText(title: string, when: string, steps: string): string {
  return `# ${title}\nwhen: ${when}\n${steps}`
}

export function whenWords(when: unknown): string[] {
  const words = Array.isArray(when) ? when : typeof when === 'string' ? when.split(',') : []
  return words
    .filter((w): w is string => typeof w === 'string')
    .map((w) => w.trim())
    .filter((w) => w)
}
