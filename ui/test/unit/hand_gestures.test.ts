import { describe, expect, it } from 'vitest'
import { detectCircle } from '../../handmouse/lib/circle'
import { ClassicState, gestures } from '../../handmouse/lib/classicGestures'
import { SimpleState, simpleGestures } from '../../handmouse/lib/simpleGestures'
import { HandTracker } from '../../handmouse/lib/tracker'
import type { Frame } from '../../handmouse/lib/tracker'
import { at, feeder, fistHand, hand, openHand, peaceHand, pinchHand, pointHand, types } from './hand_fixtures'

const classic = () => feeder(gestures, new ClassicState())
const simple = () => feeder(simpleGestures, new SimpleState())

function ring(n: number, cx: number, cy: number, rx: number, ry: number, turns = 1) {
  return Array.from({ length: n }, (_, i) => {
    const a = (i / (n - 1)) * 2 * Math.PI * turns
    return at(cx + rx * Math.cos(a), cy + ry * Math.sin(a))
  })
}

describe('detectCircle', () => {
  it.each([
    ['11 points', ring(11, 0.5, 0.5, 0.1, 0.1), null],
    ['a flat ellipse 3.5 times wider than high', ring(20, 0.5, 0.5, 0.175, 0.05), null],
    ['half a circle', ring(20, 0.5, 0.5, 0.1, 0.1, 0.5), null],
    ['a tiny circle', ring(20, 0.5, 0.5, 0.02, 0.02), null],
  ])('%s is no circle', (_, trail, box) => expect(detectCircle(trail)).toBe(box))

  it('a closed circle of 20 points gives its box', () => {
    const box = detectCircle(ring(20, 0.5, 0.5, 0.1, 0.1))!
    expect(box.x0).toBeCloseTo(0.4, 2)
    expect(box.x1).toBeCloseTo(0.6, 2)
    expect(box.y1 - box.y0).toBeGreaterThan(0.19)
  })
})

describe('classic gestures', () => {
  it('a pinch held 200 ms still taps; a second within 450 ms double-taps at the first point', () => {
    const feed = classic()
    expect(types(feed(0, pinchHand(at(0.4, 0.4))))).toEqual(['grabstart'])
    expect(types(feed(100, pinchHand(at(0.4, 0.4))))).toEqual(['grab'])
    expect(feed(200, hand({ at: at(0.4, 0.4) }))).toEqual([
      { type: 'grabend', x: 0.4, y: 0.4 },
      { type: 'tap', x: 0.4, y: 0.4 },
    ])
    feed(300, pinchHand(at(0.42, 0.4)))
    expect(feed(400, hand({ at: at(0.42, 0.4) }))).toEqual([
      { type: 'grabend', x: 0.42, y: 0.4 },
      { type: 'tap', x: 0.4, y: 0.4 },
      { type: 'doubletap', x: 0.4, y: 0.4 },
    ])
  })

  it.each([
    ['moved 0.04', [0, 50, 100], 0.04, ['grabend']],
    ['held 400 ms', [0, 200, 400], 0, ['grabend']],
  ])('a pinch %s before release is no tap', (_, times, move, expected) => {
    const feed = classic()
    feed(times[0], pinchHand(at(0.4, 0.4)))
    feed(times[1], pinchHand(at(0.4 + move, 0.4)))
    expect(types(feed(times[2], hand({ at: at(0.4 + move, 0.4) })))).toEqual(expected)
  })

  it('the pinch threshold has hysteresis', () => {
    const feed = classic()
    expect(types(feed(0, pinchHand(at(0.4, 0.4), 0.4)))).not.toContain('grabstart')
    expect(types(feed(20, pinchHand(at(0.4, 0.4), 0.1)))).toEqual(['grabstart'])
    expect(types(feed(40, pinchHand(at(0.4, 0.4), 0.45)))).toEqual(['grab'])
  })

  it('a grab that becomes a two-hand pull lets go first, and does not grab again until no hand pinches', () => {
    const feed = classic()
    feed(0, pinchHand(at(0.3, 0.5)))
    feed(20, pinchHand(at(0.3, 0.5)))
    expect(types(feed(40, pinchHand(at(0.3, 0.5)), pinchHand(at(0.7, 0.5))))).toEqual(['grabend', 'pullstart', 'pull'])
    const pull = feed(60, pinchHand(at(0.3, 0.5)), pinchHand(at(0.8, 0.5))).find((e) => e.type === 'pull')
    expect(pull).toMatchObject({ amount: expect.closeTo(0.1), dist: expect.closeTo(0.5) })
    expect(types(feed(80, pinchHand(at(0.3, 0.5)), hand({ at: at(0.8, 0.5) })))).toEqual(['pullend'])
    expect(types(feed(100, pinchHand(at(0.3, 0.5))))).toEqual([])
    feed(120, hand({ at: at(0.3, 0.5) }))
    expect(types(feed(140, pinchHand(at(0.3, 0.5))))).toEqual(['grabstart'])
  })

  it('a thumb on the middle finger, let go quickly, right-clicks where it began', () => {
    const feed = classic()
    const mid = (d: number, x = 0.5) => hand({ pinchD: 1, midPinchD: d, ringPinchD: 1, at: at(x, 0.5) })
    feed(0, mid(0.2))
    feed(100, mid(0.3, 0.52))
    expect(feed(200, mid(0.9, 0.52))).toEqual([{ type: 'rightclick', x: 0.5, y: 0.5 }])
  })

  it('three fingers scroll by the palm; a lost hand ends it after 150 ms', () => {
    const feed = classic()
    const three = (y: number) => hand({ three: true, at: at(0.5, y) })
    expect(types(feed(0, three(0.5)))).toEqual(['scrollstart'])
    expect(feed(20, three(0.52))).toContainEqual({ type: 'scroll', dx: 0, dy: expect.closeTo(0.02), x: 0.5, y: 0.52 })
    expect(types(feed(40, three(0.521)))).not.toContain('scroll')
    expect(types(feed(60, hand({ at: at(0.5, 0.5) })))).not.toContain('scrollend')
    expect(types(feed(220, hand({ at: at(0.5, 0.5) })))).toContain('scrollend')
  })

  it('a talk starts after 400 ms; letting go with the palm open stops nothing until the hand closed', () => {
    const feed = classic()
    const talk = () => hand({ ringPinchD: 0.2, midPinchD: 0.9, fingers: { index: true, middle: true, ring: false, pinky: true } })
    feed(0, talk())
    expect(types(feed(300, talk()))).toEqual([])
    expect(types(feed(450, talk()))).toEqual(['talkstart'])
    feed(500, openHand(at(0.5, 0.5)))
    expect(types(feed(800, openHand(at(0.5, 0.5))))).toEqual(['talkend'])
    expect(types(feed(2500, openHand(at(0.5, 0.5))))).not.toContain('stop')
    feed(2600, fistHand(at(0.5, 0.5)))
    feed(2700, openHand(at(0.5, 0.5)))
    expect(types(feed(3900, openHand(at(0.5, 0.5))))).toContain('stop')
  })

  it('thumbs held 500 ms answer once', () => {
    const feed = classic()
    const up = hand({ thumbUp: true })
    feed(0, up)
    expect(types(feed(400, up))).toEqual([])
    expect(types(feed(600, up))).toEqual(['approve'])
    expect(types(feed(900, up))).toEqual([])
    feed(950, hand({ thumbDown: true }))
    expect(types(feed(1500, hand({ thumbDown: true })))).toEqual(['deny'])
  })

  it('while both palms are open only zoom events come', () => {
    const feed = classic()
    const both = (gap: number) => [openHand(at(0.5 - gap, 0.5)), openHand(at(0.5 + gap, 0.5))]
    expect(types(feed(0, ...both(0.1)))).toEqual(['zoomstart'])
    const zoom = feed(20, ...both(0.11))
    expect(zoom).toEqual([{ type: 'zoom', factor: expect.closeTo(1.1), x: 0.5, y: 0.5 }])
    expect(feed(40, ...both(0.5))[0]).toMatchObject({ factor: 1.25 })
    for (let t = 60; t < 1500; t += 100) expect(types(feed(t, ...both(0.5)))).toEqual([])
    expect(types(feed(1600, openHand(at(0.5, 0.5))))).toEqual(['zoomend'])
  })

  it('a finger held still selects once after 600 ms; two fingers point the laser', () => {
    const feed = classic()
    expect(feed(0, pointHand(at(0.3, 0.3)))).toEqual([{ type: 'point', x: 0.3, y: 0.3, hold: 0 }])
    expect(feed(300, pointHand(at(0.31, 0.3)))).toEqual([{ type: 'point', x: 0.31, y: 0.3, hold: 0.5 }])
    expect(types(feed(700, pointHand(at(0.31, 0.3))))).toEqual(['select', 'point'])
    expect(feed(900, pointHand(at(0.34, 0.3)))).toEqual([{ type: 'point', x: 0.34, y: 0.3, hold: 0 }])
    expect(feed(950, hand({ two: true, at: at(0.6, 0.6) }))).toEqual([{ type: 'laser', x: 0.6, y: 0.6 }])
  })

  it('an open hand swiped fast gives one swipe; a fist held 1 s pauses once; no hand says none', () => {
    const feed = classic()
    feed(0, openHand(at(0.3, 0.5)))
    feed(100, openHand(at(0.45, 0.5)))
    expect(feed(200, openHand(at(0.6, 0.5)))).toContainEqual({ type: 'swipe', dir: 'right', x: 0.6, y: 0.5 })
    expect(types(feed(300, openHand(at(0.9, 0.5))))).not.toContain('swipe')
    feed(400, fistHand(at(0.5, 0.5)))
    expect(types(feed(1300, fistHand(at(0.5, 0.5))))).toEqual([])
    expect(types(feed(1500, fistHand(at(0.5, 0.5))))).toEqual(['fist'])
    expect(types(feed(3000, fistHand(at(0.5, 0.5))))).toEqual([])
    expect(types(feed(3100))).toEqual(['none'])
  })
})

describe('simple gestures', () => {
  it('a fist for 2 frames, then open, drags nothing; for 3 frames it drags until the hand opens', () => {
    const feed = simple()
    feed(0, fistHand(at(0.5, 0.5)))
    feed(20, fistHand(at(0.5, 0.5)))
    expect(types(feed(40, openHand(at(0.5, 0.5))))).toEqual(['point'])
    const f = simple()
    f(0, fistHand(at(0.5, 0.5)))
    f(20, fistHand(at(0.5, 0.5)))
    expect(types(f(40, fistHand(at(0.5, 0.5))))).toEqual(['grabstart'])
    expect(f(60, fistHand(at(0.55, 0.5)))).toEqual([{ type: 'grab', x: 0.55, y: 0.5, dx: expect.closeTo(0.05), dy: 0 }])
    f(80, openHand(at(0.55, 0.5)))
    f(100, openHand(at(0.55, 0.5)))
    expect(types(f(120, openHand(at(0.55, 0.5))))).toEqual(['grabend', 'point'])
  })

  it('both fists from the third frame and 1 s give exactly one keyboard', () => {
    const feed = simple()
    const fists = () => [fistHand(at(0.3, 0.5)), fistHand(at(0.7, 0.5))]
    const all: string[] = []
    for (let t = 0; t <= 3000; t += 100) all.push(...types(feed(t, ...fists())))
    expect(all.filter((t) => t === 'keyboard')).toHaveLength(1)
    expect(all).not.toContain('grabstart')
  })

  it('a peace sign held still right-clicks after 1 s; moved first, it scrolls instead', () => {
    const feed = simple()
    // The pose counts from its third frame (200 ms).
    for (let t = 0; t <= 1200; t += 100) feed(t, peaceHand(at(0.5, 0.5)))
    expect(types(feed(1300, peaceHand(at(0.5, 0.5))))).toEqual(['peacehold', 'point'])
    const f = simple()
    for (let t = 0; t <= 200; t += 100) f(t, peaceHand(at(0.5, 0.5)))
    expect(types(f(300, peaceHand(at(0.5, 0.54))))).toEqual(['scrollstart', 'scroll', 'point'])
    const later: string[] = []
    for (let t = 400; t <= 2000; t += 100) later.push(...types(f(t, peaceHand(at(0.5, 0.54)))))
    expect(later).not.toContain('peacehold')
    expect(types(f(2100, openHand(at(0.5, 0.54))))).not.toContain('scrollend')
    f(2200, openHand(at(0.5, 0.54)))
    expect(types(f(2300, openHand(at(0.5, 0.54))))).toEqual(['scrollend', 'point'])
  })

  it('a palm held still 1 s clicks once; small moves after do not click again', () => {
    const feed = simple()
    const holds: string[] = []
    for (let t = 0; t <= 1100; t += 100) holds.push(...types(feed(t, openHand(at(0.5, 0.5)))))
    for (let t = 1200; t <= 3000; t += 100) holds.push(...types(feed(t, openHand(at(0.54, 0.5)))))
    expect(holds.filter((t) => t === 'hold')).toHaveLength(1)
  })

  it('thumbs answer after 600 ms; a quick pinch taps where it began', () => {
    const feed = simple()
    const up = () => hand({ thumbUp: true })
    for (let t = 0; t <= 100; t += 100) feed(t, up())
    for (let t = 200; t <= 800; t += 100) expect(types(feed(t, up()))).toEqual([])
    expect(types(feed(900, up()))).toEqual(['approve'])
    const f = simple()
    f(0, openHand(at(0.5, 0.5)))
    f(100, openHand(at(0.5, 0.5), { pinchD: 0.2 }))
    expect(f(300, openHand(at(0.51, 0.5)))).toContainEqual({ type: 'pinchtap', x: 0.5, y: 0.5 })
  })
})

describe('tracking losses', () => {
  function tracker(frames: Frame[]) {
    return new HandTracker({ base: '', scheme: 'classic', onFrame: (f) => frames.push(f), onStatus: () => {} })
  }

  it('a pinch drag survives a 150 ms loss of the hand and ends after a longer one', () => {
    const frames: Frame[] = []
    const t = tracker(frames)
    t.deliver([pinchHand(at(0.4, 0.4))], 0, 0)
    t.deliver([pinchHand(at(0.4, 0.4))], 0.016, 16)
    t.deliver([], 0.016, 100)
    t.deliver([], 0.016, 166)
    expect(frames.flatMap((f) => types(f.events))).toEqual(['grabstart', 'grab'])
    t.deliver([], 0.016, 200)
    expect(frames.flatMap((f) => types(f.events))).toEqual(['grabstart', 'grab', 'grabend', 'tap', 'none'])
  })

  it('without a drag, an empty frame is delivered at once', () => {
    const frames: Frame[] = []
    const t = tracker(frames)
    t.deliver([pointHand(at(0.4, 0.4))], 0, 0)
    t.deliver([], 0.016, 16)
    expect(frames.map((f) => types(f.events))).toEqual([['point'], ['none']])
  })
})
