// The overlay's mascot follows the panel's speech: send a level only when it
// moved, or keep it alive while speech plays.
export function mouthToSend(last: number, level: number, speaking: boolean): number | null {
  const v = Math.round(Math.min(1, Math.max(0, level)) * 20) / 20
  return v !== last || (v > 0 && speaking) ? v : null
}

// The panel's face ticks the mouth analyser every frame while it shows; when
// no face did so lately, the sender reads it itself.
const FACE_FRESH_MS = 50

export function readMouth(
  m: { lastTick: number; mouth: number; shape: string; tick(): number },
  now: number,
): { level: number; shape: string } {
  if (now - m.lastTick > FACE_FRESH_MS) m.tick()
  return { level: m.mouth, shape: m.shape }
}

export const MOUTH_EVERY_MS = 70

export interface MouthSenderDeps {
  speaking(): boolean
  still(): boolean
  read(): { level: number; shape: string }
  send(v: number, shape: string): void
  every(fn: () => void, ms: number): () => void
}

// Mouth events every 70 ms from the moment the page is given something to
// say until the mouth has been sent shut and the page is silent; a silent
// page keeps no timer for them.
export function createMouthSender(d: MouthSenderDeps) {
  let last = 0
  let stop: (() => void) | null = null

  function tick(): void {
    if (!d.still()) {
      const { level, shape } = d.read()
      const v = mouthToSend(last, level, d.speaking())
      if (v !== null) {
        last = v
        d.send(v, shape)
      }
    }
    if (!d.speaking() && last === 0) rest()
  }

  function wake(): void {
    stop ??= d.every(tick, MOUTH_EVERY_MS)
  }

  function rest(): void {
    stop?.()
    stop = null
  }

  return { wake, rest, running: () => stop !== null }
}
