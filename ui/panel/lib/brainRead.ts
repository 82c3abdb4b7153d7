// The Brain tab's read-out: which style card shows and where the scale
// markers sit. No DOM here.

export interface StyleCard {
  name: string
  need: string
  how: string
}

const STYLES: Record<string, StyleCard> = {
  balanced: {
    name: 'Still getting to know you',
    need: 'Clear, friendly and brief',
    how: 'Mentovo starts neutral and adjusts as you talk.',
  },
  analyst: { name: 'Steady and precise', need: 'Clarity', how: 'Full reasoning and facts, no hype, room to check things yourself.' },
  connector: { name: 'Steady and warm', need: 'Connection', how: 'Patient, friendly, one step at a time, reassurance before correction.' },
  energiser: { name: 'Fast and warm', need: 'Energy', how: 'Upbeat, vivid examples, the exciting part first.' },
  driver: { name: 'Fast and to the point', need: 'Control', how: 'The answer first, then clear options for you to choose.' },
}

export const STYLE_BUTTONS: [string, string][] = [
  ['auto', 'Read me (auto)'],
  ['analyst', 'Precise'],
  ['connector', 'Warm and patient'],
  ['energiser', 'Lively'],
  ['driver', 'Straight to the point'],
]

export function brainRead(cfg: Record<string, unknown>): StyleCard {
  const chosen = typeof cfg.brainStyle === 'string' && cfg.brainStyle && cfg.brainStyle !== 'auto' ? cfg.brainStyle : ''
  const read = typeof cfg.readStyle === 'string' && cfg.readStyle ? cfg.readStyle : ''
  return STYLES[chosen || read || 'balanced'] ?? STYLES.balanced
}

export function markerPct(value: unknown): number {
  const v = typeof value === 'number' && Number.isFinite(value) ? Math.min(1, Math.max(-1, value)) : 0
  return Math.round((v + 1) * 50)
}
