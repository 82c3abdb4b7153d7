// The overlay's mascot follows the panel's speech: send a level only when it
// moved, or keep it alive while speech plays.
export function mouthToSend(last: number, level: number, speaking: boolean): number | null {
  const v = Math.round(Math.min(1, Math.max(0, level)) * 20) / 20
  return v !== last || (v > 0 && speaking) ? v : null
}
