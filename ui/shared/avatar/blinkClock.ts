// The faces of a page blink together. A blink closes the eyes on a frame and
// opens them 110 ms later, between frames: faces blinking at times of their
// own each made the page draw one more frame for their reopening.
import { nextBlinkAt } from './avatarFace'

export interface BlinkClock {
  // How many blinks the page's faces have begun by `now`; a face blinks
  // when this moved on since it last asked.
  count(now: number): number
}

export function createBlinkClock(random: () => number): BlinkClock {
  let begun = 0
  let dueAt: number | null = null
  return {
    count(now: number): number {
      if (dueAt === null) dueAt = nextBlinkAt(now, random)
      else if (now >= dueAt) {
        begun += 1
        dueAt = nextBlinkAt(now, random)
      }
      return begun
    },
  }
}

let pageClock: BlinkClock | null = null

export function pageBlinks(): BlinkClock {
  pageClock ??= createBlinkClock(Math.random)
  return pageClock
}
