// The overlay's mascot follows the panel's speech: send a level only when it
// moved, or keep it alive while speech plays.
export function mouthToSend(last: number, level: number, speaking: boolean): number | null {
  const v = Math.round(Math.min(1, Math.max(0, level)) * 20) / 20
  return v !== last || (v > 0 && speaking) ? v : null
}

// The panel's face ticks the mouth analyser every frame while it shows; when
// no face did so lately, the sender reads it itself.
const FACE_FRESH_MS = 50

export function readMouth(m: { lastTick: number; mouth: number; shape: string; tick(): number }, now: number): { level: number; shape: string } {
  if (now - m.lastTick > FACE_FRESH_MS) m.tick()
  return { level: m.mouth, shape: m.shape }
}
