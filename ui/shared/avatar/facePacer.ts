// One clock for all the faces of a page. Faces paced alike draw in the same
// wake-up, so the page updates its rendering once for all of them instead
// of once per face at phases of their own. Beats fall on whole multiples of
// their pace on the wall clock, so the faces of the other pages draw in the
// same moment too: the web views then share one run of the program's
// display clock, which keeps ticking for a while after every drawing.

export type Pace = number | 'frame'

export interface PacerTimers {
  // Wall-clock milliseconds, the same in every page.
  now(): number
  later(fn: () => void, ms: number): unknown
  cancelLater(handle: unknown): void
  onFrame(fn: () => void): unknown
  cancelFrame(handle: unknown): void
}

export interface FacePacer {
  // Calls draw once at the next beat of that pace; the returned function
  // takes it back.
  next(pace: Pace, draw: () => void): () => void
}

// Time to the next whole multiple of the pace; never 0, so a face drawing on
// a beat waits for the following one.
export function untilBeat(pace: number, now: number): number {
  const into = ((now % pace) + pace) % pace
  return pace - into
}

export function createFacePacer(t: PacerTimers): FacePacer {
  const waiting = new Map<Pace, Set<() => void>>()
  const armed = new Map<Pace, unknown>()

  function beat(pace: Pace): void {
    const draws = waiting.get(pace)
    waiting.delete(pace)
    armed.delete(pace)
    draws?.forEach((draw) => draw())
  }

  function next(pace: Pace, draw: () => void): () => void {
    let draws = waiting.get(pace)
    if (!draws) {
      draws = new Set()
      waiting.set(pace, draws)
      armed.set(pace, pace === 'frame' ? t.onFrame(() => beat(pace)) : t.later(() => beat(pace), untilBeat(pace, t.now())))
    }
    draws.add(draw)
    const mine = draws
    return () => {
      mine.delete(draw)
      if (mine.size > 0 || waiting.get(pace) !== mine) return
      const handle = armed.get(pace)
      if (pace === 'frame') t.cancelFrame(handle)
      else t.cancelLater(handle)
      waiting.delete(pace)
      armed.delete(pace)
    }
  }

  return { next }
}

let pagePacer: FacePacer | null = null

export function facePacer(): FacePacer {
  pagePacer ??= createFacePacer({
    now: () => Date.now(),
    later: (fn, ms) => setTimeout(fn, ms),
    cancelLater: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    onFrame: (fn) => requestAnimationFrame(() => fn()),
    cancelFrame: (h) => cancelAnimationFrame(h as number),
  })
  return pagePacer
}
