import { describe, expect, it } from 'vitest'
import { drawShape, drawSteps, shapeColor, smoothPath, stepDelay } from '../../shared/scene/sceneDraw'
import { readSteps, type SceneShape } from '../../shared/scene/sceneSteps'

describe('2D scenes', () => {
  it.each([
    [
      { t: 'box', x: '12', y: 'left', w: 1e9, h: -1e9 },
      { t: 'box', text: '', x: 12, y: 0, w: 10000, h: -10000 },
    ],
    [
      { t: 'circle', text: { a: 1 }, c: 'x'.repeat(40), r: null },
      { t: 'circle', text: '', r: 0 },
    ],
    [
      { t: 'curve', pts: [[1, 2], 'no', [3, '4'], [null]] },
      {
        t: 'curve',
        text: '',
        pts: [
          [1, 2],
          [3, 4],
          [0, 0],
        ],
      },
    ],
    ['box', null],
  ])('reads the shape %j as %j', (raw, shape) => {
    expect(readSteps({ steps: [{ shapes: [raw] }] })[0].shapes).toEqual(shape ? [shape] : [])
  })

  it('plays at most 8 steps of at most 24 shapes and drops what is not a step', () => {
    const step = { say: 'x', shapes: Array.from({ length: 30 }, () => ({ t: 'dot', x: 1, y: 1 })) }
    const steps = readSteps({ steps: ['junk', ...Array.from({ length: 12 }, () => step)] })
    expect(steps).toHaveLength(8)
    expect(steps[0].shapes).toHaveLength(24)
    expect(readSteps({ steps: { say: 'one', shapes: { t: 'dot' } } })).toEqual([{ say: 'one', shapes: [{ t: 'dot', text: '' }] }])
    expect(readSteps(null)).toEqual([])
  })

  it('colours a shape by its name, else by its place in the rotation', () => {
    expect(shapeColor({ t: 'box', text: '', c: 'blue' }, 0, 0)).toBe('#5B8CFF')
    expect([0, 1, 2, 3, 4, 5].map((i) => shapeColor({ t: 'box', text: '', c: 'mauve' }, 1, i))).toEqual([
      '#8C7BFF',
      '#3FCF8E',
      '#F2B84B',
      '#E879A6',
      '#3BB8D9',
      '#8C7BFF',
    ])
  })

  it('maps points and lengths through the transform', () => {
    const m = { tx: (a: number, b: number) => ({ x: a / 2 + 100, y: b / 2 }), ts: (l: number) => l / 2 }
    const shape = (s: object) => readSteps({ steps: [{ shapes: [s] }] })[0].shapes[0] as SceneShape
    expect(drawShape(shape({ t: 'box', x: 0, y: 0, w: 200, h: 100, text: 'Save' }), 0, 2, m)).toMatchObject({
      kind: 'box',
      x: 100,
      y: 0,
      w: 100,
      h: 50,
      cx: 150,
      cy: 25,
      delay: 0.28,
      label: 'Save',
      len: 302,
    })
    expect(drawShape(shape({ t: 'highlight', x: 0, y: 0, w: 200, h: 100 }), 0, 0, m)).toMatchObject({ x: 96, y: -4, w: 108, h: 58 })
    expect(drawShape(shape({ t: 'circle', x: 0, y: 0 }), 0, 0, m)).toMatchObject({ cx: 100, cy: 0, r: 15 })
    expect(drawShape(shape({ t: 'dot', x: 0, y: 0 }), 0, 0, m)).toMatchObject({ r: 3.5 })
    expect(drawShape(shape({ t: 'text', x: 0, y: 0, size: 100, text: 'y'.repeat(120) }), 0, 0, m)).toMatchObject({
      size: 24,
      label: 'y'.repeat(90),
    })
    expect(drawShape(shape({ t: 'text', x: 0, y: 0 }), 0, 0, m)).toMatchObject({ size: 11 })
    expect(drawShape(shape({ t: 'arrow', x: 0, y: 0, x2: 200, y2: 0, c: 'red' }), 0, 0, m)).toMatchObject({
      x2: 200,
      ly: -10,
      head: '#F0616D',
    })
    expect(drawShape(shape({ t: 'path', pts: [[0, 0]] }), 0, 0, m)).toBeNull()
    expect(drawShape(shape({ t: 'star', x: 0 }), 0, 0, m)).toBeNull()
    expect(drawSteps(readSteps({ steps: [{ shapes: [{ t: 'dot' }, { t: 'nope' }] }, { shapes: [{ t: 'dot' }] }] }))).toHaveLength(2)
  })

  it('draws a curve through every point', () => {
    expect(
      smoothPath([
        { x: 0, y: 0 },
        { x: 60, y: 0 },
      ]),
    ).toBe('M0 0C10 0 50 0 60 0')
    expect(
      smoothPath([
        { x: 0, y: 0 },
        { x: 60, y: 0 },
        { x: 60, y: 60 },
      ]).match(/C/g),
    ).toHaveLength(2)
  })

  // Control points P[i] + (P[i+1] - P[i-1]) / 6 and P[i+1] - (P[i+2] - P[i]) / 6,
  // the missing neighbours at either end standing in as the point itself.
  it.each([
    [
      'a square corner',
      [
        [0, 0],
        [60, 0],
        [60, 60],
      ],
      'M0 0C10 0 50 -10 60 0C70 10 60 50 60 60',
    ],
    [
      'a wave',
      [
        [0, 0],
        [30, 30],
        [60, 0],
        [90, 30],
      ],
      'M0 0C5 5 20 30 30 30C40 30 50 0 60 0C70 0 85 25 90 30',
    ],
    [
      'a rounding control point',
      [
        [0, 0],
        [1, 1],
        [2, 0],
      ],
      'M0 0C0.17 0.17 0.67 1 1 1C1.33 1 1.83 0.17 2 0',
    ],
  ])('draws %s through its control points', (_name, pts, d) => {
    expect(smoothPath(pts.map(([x, y]) => ({ x, y })))).toBe(d)
  })

  it.each([
    ['no point', []],
    ['one point', [[40, 40]]],
  ])('draws nothing for a curve of %s', (_name, pts) => {
    const shape = readSteps({ steps: [{ shapes: [{ t: 'curve', pts }] }] })[0].shapes[0] as SceneShape
    expect(drawShape(shape, 0, 0)).toBeNull()
    expect(smoothPath(pts.map(([x, y]) => ({ x, y })))).toBe('')
  })

  it('cycles unnamed colours through cyan, violet, green, amber and pink by step and place', () => {
    const unnamed = { t: 'dot', text: '' }
    const grid = [0, 1, 2].map((step) => [0, 1, 2, 3, 4].map((i) => shapeColor(unnamed, step, i)))
    expect(grid).toEqual([
      ['#3BB8D9', '#8C7BFF', '#3FCF8E', '#F2B84B', '#E879A6'],
      ['#8C7BFF', '#3FCF8E', '#F2B84B', '#E879A6', '#3BB8D9'],
      ['#3FCF8E', '#F2B84B', '#E879A6', '#3BB8D9', '#8C7BFF'],
    ])
    expect(['white', 'red', 'blue', 'amber'].map((c) => shapeColor({ ...unnamed, c }, 4, 4))).toEqual([
      '#E8ECF5',
      '#F0616D',
      '#5B8CFF',
      '#F2B84B',
    ])
  })

  it('a scene of 12 steps draws only its first 8', () => {
    const scene = { steps: Array.from({ length: 12 }, (_, i) => ({ say: `step ${i + 1}`, shapes: [{ t: 'dot', x: i, y: i }] })) }
    const steps = readSteps(scene)
    expect(steps.map((s) => s.say)).toEqual(Array.from({ length: 8 }, (_, i) => `step ${i + 1}`))
    expect(drawSteps(steps).map((d) => d.step)).toEqual([0, 1, 2, 3, 4, 5, 6, 7])
  })

  it.each([
    ['', 2300],
    ['one two three', 2300],
    ['  spaced\tout\nwords  ', 2300],
    ['a b c d e f g h i j', 4900],
    ['one two three four five six seven eight nine ten eleven', 5300],
  ])('a step saying %j waits %d ms', (say, ms) => {
    expect(stepDelay(say)).toBe(ms)
  })
})
