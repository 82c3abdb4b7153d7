// The panel tells the other windows how its mouth moves, so that the overlay's
// mascot can lip-sync with the panel's voice.

import type { SpeechEngine } from '../../shared/speech'

// Whoever else ticks the analyser (the panel's face) is asked first; it ticks
// here only when no face did so lately.
const FACE_FRESH_MS = 50

export function mouthEvent(
  speech: Pick<SpeechEngine, 'mouth' | 'speaking'>,
  last: number,
  animated: boolean,
  now: number,
): { type: 'mouth'; v: number; shape: string } | null {
  if (!animated) return null
  const m = speech.mouth
  if (now - m.lastTick > FACE_FRESH_MS) m.tick()
  const v = Math.round(m.mouth / 0.05) * 0.05
  const rounded = Math.round(v * 100) / 100
  if (rounded !== last || (rounded > 0 && speech.speaking)) return { type: 'mouth', v: rounded, shape: m.shape }
  return null
}
