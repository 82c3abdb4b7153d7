import { describe, expect, it } from 'vitest'
import { createBlinkClock } from '../../shared/avatar/blinkClock'

describe('the blinks the faces of a page share', () => {
  it.each([
    // [name, random, asks as [ms, faces asking], counts each face sees]
    [
      'none before the first is due',
      0,
      [
        [0, 1],
        [2599, 2],
      ],
      [0, 0, 0],
    ],
    [
      'one blink for all the faces asking on its frame',
      0,
      [
        [0, 1],
        [2600, 2],
      ],
      [0, 1, 1],
    ],
    [
      'the latest only, after a long pause',
      0,
      [
        [0, 1],
        [60_000, 1],
        [60_200, 1],
      ],
      [0, 1, 1],
    ],
    [
      'the longest wait with the largest draw',
      1,
      [
        [0, 1],
        [6399, 1],
        [6400, 1],
      ],
      [0, 0, 1],
    ],
    [
      'the next after the gap from the last one',
      0,
      [
        [0, 1],
        [2600, 1],
        [5199, 1],
        [5200, 1],
      ],
      [0, 1, 1, 2],
    ],
  ] as [string, number, [number, number][], number[]][])('%s', (_name, random, asks, counts) => {
    const clock = createBlinkClock(() => random)
    const seen = asks.flatMap(([ms, faces]) => Array.from({ length: faces }, () => clock.count(ms)))
    expect(seen).toEqual(counts)
  })
})
