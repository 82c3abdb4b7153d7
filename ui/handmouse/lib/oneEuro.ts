// Smooths one coordinate: steady when the hand rests, quick when it moves.
const MIN_CUTOFF = 1.3
const BETA = 9
const D_CUTOFF = 1
// A longer gap means the picture froze or jumped; old motion says nothing then.
const MAX_GAP = 0.4

const alpha = (fc: number, dt: number) => {
  const k = 2 * Math.PI * fc * dt
  return k / (k + 1)
}

export class OneEuroFilter {
  private prev: number | null = null
  private deriv = 0

  filter(v: number, dt: number): number {
    if (this.prev === null || !(dt > 0) || dt > MAX_GAP) {
      this.prev = v
      this.deriv = 0
      return v
    }
    this.deriv += alpha(D_CUTOFF, dt) * ((v - this.prev) / dt - this.deriv)
    this.prev += alpha(MIN_CUTOFF + BETA * Math.abs(this.deriv), dt) * (v - this.prev)
    return this.prev
  }
}
