import { BUDDY_HALF } from './buddy'
import type { Origin } from './geometry'
import type { OverlayState } from './state'

// Where the desktop should draw this page's mascot, in physical pixels of
// the whole screen: the page itself draws nothing of it then, so a mascot
// at rest costs the web view no frame.
export type CompanionPlace =
  { shown: false } | { shown: true; x: number; y: number; size: number; mood: string; mouth: number; still: boolean }

export function companionPlace(st: OverlayState, o: Origin, shown: boolean, mouth: number, still: boolean): CompanionPlace {
  if (!shown) return { shown: false }
  return {
    shown: true,
    x: Math.round(o.x + st.buddy.x * o.s),
    y: Math.round(o.y + st.buddy.y * o.s),
    size: 2 * BUDDY_HALF * o.s,
    mood: st.mood,
    // The level moves the bars in steps the eye can tell apart, and no finer.
    mouth: mouth < 0 ? -1 : Math.round(mouth * 100) / 100,
    still,
  }
}

// Sends a place only when it differs from the last one sent.
export function companionSender(send: (p: CompanionPlace) => void): (p: CompanionPlace) => void {
  let last = ''
  return (p) => {
    const key = JSON.stringify(p)
    if (key === last) return
    last = key
    send(p)
  }
}
