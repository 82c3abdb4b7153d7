import { describe, expect, it } from 'vitest'
import { type HandGesture, type HandHost, type ModelControl, StudioHands } from '../../studio/lib/hands'
import type { EmbedItem, Item, Point, TextItem } from '../../studio/lib/items'

// The canvas sits 82 px below the page top (header and tabs); the view shows
// board (0, 0) at its corner at zoom 2.
const CANVAS = { left: 0, top: 82, width: 1000, height: 600 }
const model = (id: string, x: number, extra: Partial<EmbedItem> = {}): EmbedItem => ({
  id,
  kind: 'embed',
  type: 'model',
  x,
  y: 0,
  w: 100,
  h: 100,
  title: id,
  ...extra,
})
const deck = (id: string, x: number): EmbedItem => ({ id, kind: 'embed', type: 'deck', x, y: 0, w: 100, h: 100, title: id })
const note: TextItem = { id: 't1', kind: 'text', x: 300, y: 200, text: 'hi', size: 20, color: '#fff' }

function fixture(items: Item[], opts: { air?: boolean; buttonAt?: [number, number] } = {}) {
  const log: string[] = []
  const views = new Map<string, ModelControl & { exploded: number }>()
  const control = (id: string) => {
    let v = views.get(id)
    if (!v) {
      v = {
        exploded: 0.2,
        explode() {
          return this.exploded
        },
        setExplode(a) {
          this.exploded = a
          log.push(`explode ${id} ${a.toFixed(2)}`)
        },
        rotateBy(a, b) {
          log.push(`rotate ${id} ${a.toFixed(2)} ${b.toFixed(2)}`)
        },
        pick(x, y) {
          log.push(`pick ${id} ${x} ${y}`)
        },
      }
      views.set(id, v)
    }
    return v
  }
  const inside = (p: Point, e: EmbedItem) => p[0] >= e.x && p[0] <= e.x + e.w && p[1] >= e.y && p[1] <= e.y + e.h
  const host: HandHost = {
    view: { x: 0, y: 0, z: 2 },
    canvas: () => CANVAS,
    items: () => items,
    embedAt: (p) => [...items].reverse().find((i): i is EmbedItem => i.kind === 'embed' && inside(p, i)) ?? null,
    itemAt: (p) =>
      [...items].reverse().find((i) => i.kind === 'text' && p[0] >= i.x && p[0] <= i.x + 50 && p[1] >= i.y && p[1] <= i.y + 30) ?? null,
    model: (id) => (items.some((i) => i.id === id && i.kind === 'embed' && i.type === 'model' && !i.frozen) ? control(id) : null),
    deck: (id) => ({ next: () => log.push(`next ${id}`), prev: () => log.push(`prev ${id}`) }),
    moveBy: (id, dx, dy) => log.push(`move ${id} ${dx} ${dy}`),
    moved: () => log.push('undo step'),
    zoomAbout: (cx, cy, z) => {
      log.push(`zoom ${cx} ${cy} ${z.toFixed(3)}`)
      host.view.z = z
    },
    redraw: () => {},
    select: (id) => log.push(`select ${id}`),
    selectBox: (b) => log.push(`box ${b.x} ${b.y} ${b.w} ${b.h}`),
    explain: () => log.push('explain'),
    fitAll: () => log.push('fit all'),
    zoomTo: (it) => log.push(`zoom to ${it.id}`),
    editText: (it) => log.push(`edit ${it.id}`),
    laser: (p) => log.push(`laser ${p}`),
    press: (x, y) => {
      const hit = opts.buttonAt?.[0] === x && opts.buttonAt?.[1] === y
      if (hit) log.push('press button')
      return hit
    },
    menu: (x, y) => log.push(`menu ${x} ${y}`),
    airDrawing: () => opts.air === true,
    strokeStart: (p) => {
      log.push(`stroke ${p}`)
      return 's1'
    },
    strokeAdd: (_, p) => log.push(`add ${p}`),
    strokeEnd: () => log.push('stroke done'),
    cursor: (at) => log.push(at ? `cursor ${at.x} ${at.y} ${at.hold}` : 'cursor off'),
    stopAll: () => log.push('stop all'),
    later: () => () => {},
  }
  return { hands: new StudioHands(host), log, host }
}

// A gesture at a board point: the page point that shows it.
const at = (bx: number, by: number): [number, number] => [bx * 2 + CANVAS.left, by * 2 + CANVAS.top]
type Step = [HandGesture, [number, number] | null, unknown?]

describe('hand gestures on the whiteboard', () => {
  it.each<[string, Item[], Step[], string[], { air?: boolean; buttonAt?: [number, number] }?]>([
    [
      'a grab on a model turns it',
      [model('m1', 0)],
      [
        [{ type: 'grabstart' }, at(50, 50)],
        [{ type: 'grab', dx: 0.1, dy: -0.05 }, at(60, 50)],
        [{ type: 'grabend' }, at(60, 50)],
      ],
      ['rotate m1 0.70 -0.20'],
    ],
    [
      'a grab on a frozen model moves the embed as one undo step',
      [model('m1', 0, { frozen: true })],
      [
        [{ type: 'grabstart' }, at(50, 50)],
        [{ type: 'grab', dx: 0.01, dy: 0 }, at(60, 55)],
        [{ type: 'grabend' }, null],
      ],
      ['move m1 10 5', 'undo step'],
    ],
    [
      'a grab on an item moves it',
      [note],
      [
        [{ type: 'grabstart' }, at(310, 210)],
        [{ type: 'grab' }, at(320, 210)],
        [{ type: 'grabend' }, null],
      ],
      ['move t1 10 0', 'undo step'],
    ],
    [
      'a grab without a move is no undo step',
      [note],
      [
        [{ type: 'grabstart' }, at(310, 210)],
        [{ type: 'grabend' }, null],
      ],
      [],
    ],
    [
      'a pull explodes the model under the hand from where it was',
      [model('m1', 0), model('m2', 200)],
      [
        [{ type: 'pullstart' }, at(250, 50)],
        [{ type: 'pull', amount: 0.1 }, at(250, 50)],
        [{ type: 'pull', amount: 1 }, at(250, 50)],
      ],
      ['explode m2 0.50', 'explode m2 1.50'],
    ],
    [
      'a pull over the board explodes the only model in view',
      [model('m1', 0), note],
      [
        [{ type: 'pullstart' }, at(400, 250)],
        [{ type: 'pull', amount: -0.5 }, at(400, 250)],
      ],
      ['explode m1 0.00'],
    ],
    [
      'a pull with two models in view zooms about the centre',
      [model('m1', 0), model('m2', 200)],
      [
        [{ type: 'pullstart' }, at(400, 250)],
        [{ type: 'pull', amount: 0.5 }, at(400, 250)],
        [{ type: 'pull', amount: 5 }, null],
      ],
      ['zoom 500 300 4.200', 'zoom 500 300 6.000'],
    ],
    ['point shows the cursor with its hold', [], [[{ type: 'point', hold: 0.5 }, at(10, 10)]], ['cursor 20 20 0.5']],
    [
      'point draws in the air while air drawing; another gesture ends the stroke',
      [],
      [
        [{ type: 'point' }, at(10, 10)],
        [{ type: 'point' }, at(20, 10)],
        [{ type: 'laser' }, at(30, 10)],
      ],
      ['stroke 10,10', 'add 20,10', 'stroke done', 'laser 30,10'],
      { air: true },
    ],
    ['a tap presses the button under it', [model('m1', 0)], [[{ type: 'tap' }, [900, 20]]], ['press button'], { buttonAt: [900, 20] }],
    [
      'a tap on a model picks inside it and selects it',
      [model('m1', 100)],
      [[{ type: 'select' }, at(130, 40)]],
      ['pick m1 30 40', 'select m1'],
    ],
    ['a tap on nothing clears the selection', [note], [[{ type: 'tap' }, at(700, 20)]], ['select null']],
    [
      'a swipe on a deck turns its slides',
      [deck('d1', 0)],
      [
        [{ type: 'swipe', dir: 'left' }, at(50, 50)],
        [{ type: 'swipe', dir: 'right' }, at(50, 50)],
      ],
      ['next d1', 'prev d1'],
    ],
    [
      'fist shows everything; right click opens the menu there',
      [],
      [
        [{ type: 'fist' }, null],
        [{ type: 'rightclick' }, [40, 120]],
      ],
      ['fit all', 'menu 40 120'],
    ],
    [
      'a double tap zooms to an embed and edits a text',
      [model('m1', 0), note],
      [
        [{ type: 'doubletap' }, at(50, 50)],
        [{ type: 'dblclick' }, at(310, 210)],
      ],
      ['zoom to m1', 'edit t1'],
    ],
    ['a zoom scales about the hand', [], [[{ type: 'zoom', factor: 1.25 }, at(100, 100)]], ['zoom 200 200 2.500']],
    [
      'a circle selects its box on the board and explains it',
      [],
      [[{ type: 'circle' }, null, [100, 182, 300, 282]]],
      ['box 50 50 100 50', 'explain'],
    ],
    ['a circle is ignored while air drawing', [], [[{ type: 'circle' }, null, [100, 182, 300, 282]]], [], { air: true }],
    [
      'unknown and malformed gestures do nothing',
      [note],
      [
        [{ type: 'wave' }, at(1, 1)],
        [{ type: 'pull', amount: 1 }, null],
        [{ type: 'zoom', factor: -1 }, null],
        [{ type: 'circle' }, null, [1, 2]],
      ],
      [],
    ],
  ])('%s', (_, items, steps, want, opts) => {
    const { hands, log } = fixture(items, opts)
    for (const [ev, point, box] of steps) hands.gesture(ev, point, box)
    expect(log).toEqual(want)
  })

  it.each<[string, HandGesture, [number, number]]>([
    ['scroll moves the board with the hand', { type: 'scroll', dx: 0.1, dy: -0.05 }, [-80, 24]],
    ['a swipe left over the board shows what lies right', { type: 'swipe', dir: 'left' }, [300, 0]],
    ['a swipe down shows what lies above', { type: 'swipe', dir: 'down' }, [0, -180]],
  ])('%s', (_, ev, [x, y]) => {
    const { hands, host } = fixture([])
    hands.gesture(ev, at(600, 600))
    expect([host.view.x, host.view.y].map((v) => Math.round(v * 1000) / 1000)).toEqual([x, y])
  })

  it('a grab on the board pans it by the hand movement', () => {
    const { hands, host } = fixture([])
    hands.gesture({ type: 'grabstart' }, [100, 200])
    hands.gesture({ type: 'grab' }, [140, 180])
    expect([host.view.x, host.view.y]).toEqual([-20, 10])
  })

  it.each<[string, { cx?: unknown; cy?: unknown }, HandGesture, [number, number] | null]>([
    ['page pixels win', { cx: 10, cy: 20 }, { type: 'point', x: 0.5, y: 0.5 }, [10, 20]],
    ['fractions of the page without them', { cx: null, cy: null }, { type: 'point', x: 0.5, y: 0.25 }, [640, 200]],
    ['no point at all', {}, { type: 'fist' }, null],
  ])('the gesture point: %s', (_, e, ev, want) => {
    expect(fixture([]).hands.pagePoint(e, ev, { w: 1280, h: 800 })).toEqual(want)
  })

  it('stopping ends an air stroke and stops speech and every embed', () => {
    const { hands, log } = fixture([], { air: true })
    hands.gesture({ type: 'point' }, at(1, 1))
    hands.stop()
    expect(log).toEqual(['stroke 1,1', 'stroke done', 'stop all'])
  })
})
