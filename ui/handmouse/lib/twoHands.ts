import { distance, type HandFeatures, type Point } from './handFeatures'
import { clamp, type GestureEvent } from './gestureEvent'

const MIN_SPAN = 0.02
const DEAD_BAND = 0.004

// Both open palms: their spread zooms.
export class PalmZoom {
  private span: number | null = null
  private at: Point = { x: 0, y: 0 }

  get running(): boolean {
    return this.span !== null
  }

  step(a: HandFeatures, b: HandFeatures, out: GestureEvent[]): void {
    const x = (a.palm.x + b.palm.x) / 2
    const y = (a.palm.y + b.palm.y) / 2
    const span = distance(a.palm, b.palm)
    this.at = { x, y }
    if (this.span === null) {
      out.push({ type: 'zoomstart', x, y })
    } else {
      const factor = clamp(span / Math.max(MIN_SPAN, this.span), 0.8, 1.25)
      if (Math.abs(factor - 1) > DEAD_BAND) out.push({ type: 'zoom', factor, x, y })
    }
    this.span = span
  }

  end(out: GestureEvent[]): void {
    if (this.span === null) return
    out.push({ type: 'zoomend', x: this.at.x, y: this.at.y })
    this.span = null
  }
}

// A thumb up or down held long enough answers once.
export class ThumbAnswer {
  private dir: 'up' | 'down' | null = null
  private since = 0
  private fired = false

  constructor(private readonly holdMs: number) {}

  get running(): boolean {
    return this.dir !== null
  }

  step(dir: 'up' | 'down' | null, now: number, out: GestureEvent[]): void {
    if (dir !== this.dir) {
      this.dir = dir
      this.since = now
      this.fired = false
    }
    if (dir === null || this.fired || now - this.since <= this.holdMs) return
    this.fired = true
    out.push({ type: dir === 'up' ? 'approve' : 'deny' })
  }
}
