// Keeps each hand's smoothing filters from frame to frame, matched by where
// its palm was, so a hand keeps its track when the other one leaves.
import { distance, type HandFeatures, type Point } from './handFeatures'
import { OneEuroFilter } from './oneEuro'

const MATCH_RADIUS = 0.35
const SMOOTHED = ['tip', 'mid', 'palm', 'pinchAt'] as const

interface Track {
  filters: Record<(typeof SMOOTHED)[number], [OneEuroFilter, OneEuroFilter]>
  palm: Point
  pinch: boolean
}

function newTrack(): Track {
  const pair = (): [OneEuroFilter, OneEuroFilter] => [new OneEuroFilter(), new OneEuroFilter()]
  return { filters: { tip: pair(), mid: pair(), palm: pair(), pinchAt: pair() }, palm: { x: 0, y: 0 }, pinch: false }
}

export class TrackSet {
  private tracks: Track[] = []
  private hands: HandFeatures[] = []

  // Smooths the hands in place and hands each its track's pinch state.
  follow(hands: HandFeatures[], dt: number): HandFeatures[] {
    const taken = new Set<Track>()
    const next: Track[] = []
    for (const h of hands) {
      const raw = { x: h.palm.x, y: h.palm.y }
      let best: Track | null = null
      let bestD = MATCH_RADIUS
      for (const t of this.tracks) {
        const d = distance(t.palm, raw)
        if (!taken.has(t) && d <= bestD) {
          best = t
          bestD = d
        }
      }
      const track = best ?? newTrack()
      taken.add(track)
      for (const key of SMOOTHED) {
        const [fx, fy] = track.filters[key]
        h[key] = { x: fx.filter(h[key].x, dt), y: fy.filter(h[key].y, dt) }
      }
      h.pinch = track.pinch
      track.palm = raw
      next.push(track)
    }
    this.tracks = next
    this.hands = hands
    return hands
  }

  // After the recogniser ran: each track keeps its hand's pinch.
  settle(): void {
    this.hands.forEach((h, i) => (this.tracks[i].pinch = h.pinch))
  }
}
