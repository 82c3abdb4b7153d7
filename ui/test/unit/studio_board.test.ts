import { describe, expect, it } from 'vitest'
import type { PageEvent } from '../../shared/bridge/events'
import { type ApplyHost, BOARD_STEPS, applyEvent, keepThreeLive, settleLoaded, stepDelay } from '../../studio/lib/apply'
import { blenderModel } from '../../studio/lib/blender'
import { addBoard, autoTitle, closeBoard } from '../../studio/lib/boards'
import { newHistory, redo, remember, undo } from '../../studio/lib/history'
import { looksLikeWriting, simplify, smoothStroke, tidiedPlacement, wrapText } from '../../studio/lib/ink'
import { type EmbedItem, type Item, type Point, type StrokeItem, freeSpace, itemAt, shapeToItem, viewFor } from '../../studio/lib/items'
import { storedForm } from '../../studio/lib/store'

const line = (n: number, dx = 10, wobble = 3): Point[] => Array.from({ length: n }, (_, i) => [i * dx, i % 2 ? wobble : 0])
const stroke = (pts: Point[], extra: Partial<StrokeItem> = {}): StrokeItem => ({
  id: `s${pts.length}${pts[0]}`,
  kind: 'stroke',
  pts,
  color: '#fff',
  w: 4,
  ...extra,
})
const embed = (id: string, type: EmbedItem['type'] = 'model', extra: Partial<EmbedItem> = {}): EmbedItem => ({
  id,
  kind: 'embed',
  type,
  x: 0,
  y: 0,
  w: 10,
  h: 10,
  title: id,
  ...extra,
})

describe('neat ink', () => {
  it.each<[string, Point[]]>([
    ['a zigzag', line(12)],
    ['a tight curl', Array.from({ length: 30 }, (_, i) => [Math.cos(i / 3) * 40 + 0.123, Math.sin(i / 3) * 40 + 0.456] as Point)],
    ['a straight line', line(8, 5, 0)],
  ])('smoothing %s keeps both ends and rounds to 0.01', (_, pts) => {
    const out = smoothStroke(pts, 4)
    expect(out[0]).toEqual(pts[0].map((v) => Math.round(v * 100) / 100))
    expect(out[out.length - 1]).toEqual(pts[pts.length - 1].map((v) => Math.round(v * 100) / 100))
    for (const p of out) for (const v of p) expect(Math.round(v * 100) / 100).toBe(v)
  })

  it('strokes under 4 points stay as drawn; a straight stroke keeps only its ends', () => {
    const three: Point[] = [
      [0.123, 0],
      [5, 9],
      [10, 0],
    ]
    expect(smoothStroke(three, 4)).toBe(three)
    expect(smoothStroke(line(8, 5, 0), 4)).toEqual([
      [0, 0],
      [35, 0],
    ])
  })

  it('simplifying keeps the corner of an L', () => {
    expect(
      simplify(
        [
          [0, 0],
          [5, 0.1],
          [10, 0],
          [10, 5],
          [10, 10],
        ],
        0.5,
      ),
    ).toEqual([
      [0, 0],
      [10, 0],
      [10, 10],
    ])
  })

  it.each<[string, StrokeItem[], boolean]>([
    ['two short strokes of 5 points', [stroke(line(5)), stroke(line(5).map(([x, y]) => [x, y + 20]))], true],
    ['one stroke of 8 points', [stroke(line(8))], false],
    ['one stroke of 12 points', [stroke(line(12))], true],
    [
      'a dot-sized mark',
      [
        stroke([
          [0, 0],
          [2, 2],
          [4, 0],
        ]),
        stroke([
          [1, 1],
          [3, 3],
        ]),
      ],
      false,
    ],
    ['a banner wider than 2400', [stroke(line(5, 700)), stroke(line(5))], false],
  ])('%s: writing %s', (_, strokes, writing) => expect(looksLikeWriting(strokes) !== null).toBe(writing))

  it('places tidied text on the bounds of the writing', () => {
    expect(tidiedPlacement({ x: 10, y: 100, w: 300, h: 100 }, 'ab\ncd')).toEqual({ x: 10, y: 100, size: 39 })
    expect(tidiedPlacement({ x: 0, y: 0, w: 50, h: 10 }, 'a').size).toBe(14)
    expect(tidiedPlacement({ x: 0, y: 0, w: 50, h: 400 }, 'a')).toEqual({ x: 0, y: 122, size: 120 })
  })

  it('wraps dictated text at 48 characters', () => {
    const words = 'the quick brown fox jumps over the lazy dog and keeps on running far away'
    expect(
      wrapText(words, 48)
        .split('\n')
        .every((l) => l.length <= 48),
    ).toBe(true)
    expect(wrapText(words, 48).replace(/\n/g, ' ')).toBe(words)
  })
})

describe('undo', () => {
  it('snapshots share the items that did not change, and any change clears redo', () => {
    const h = newHistory()
    const big = { id: 'img', kind: 'image', x: 0, y: 0, w: 1, h: 1, src: 'data:'.padEnd(3_000_000, 'A'), name: 'p' } as Item
    let items: Item[] = [big]
    for (let i = 0; i < 100; i++) {
      remember(h, items)
      items = [...items, stroke(line(4), { id: `s${i}` })]
    }
    expect(h.undo).toHaveLength(80)
    expect(h.undo.every((snap) => snap[0] === big)).toBe(true)
    items = undo(h, items)!
    expect(items).toHaveLength(100)
    expect(redo(h, items)).toHaveLength(101)
    remember(h, items)
    expect(h.redo).toEqual([])
  })
})

describe('board geometry', () => {
  const visible = { x: 0, y: 0, w: 1200, h: 800 }
  it('free space: the middle of an empty view, else a clear cell', () => {
    expect(freeSpace([], 400, 200, visible)).toEqual([400, 300])
    expect(freeSpace([], 1000, 900, visible)).toEqual([100, 30])
    const one = [{ id: 'a', kind: 'shape', t: 'rect', x: 0, y: 0, w: 100, h: 100, color: '', lw: 1 } as Item]
    expect(freeSpace(one, 100, 100, visible)).toEqual([210, 0])
  })

  it('frames an area under the zoom limits', () => {
    expect(viewFor({ x: 0, y: 0, w: 100, h: 100 }, 1000, 800).z).toBe(1.25)
    expect(viewFor({ x: 0, y: 0, w: 100000, h: 100 }, 1000, 800).z).toBe(0.25)
    expect(viewFor({ x: 0, y: 0, w: 100000, h: 100 }, 1000, 800, 0.08).z).toBeCloseTo(((0.01 * 1000) / 1001.5) * 8, 1)
  })

  it('the eraser finds the topmost item, strokes by their width', () => {
    const s = stroke(
      [
        [0, 0],
        [100, 0],
      ],
      { id: 'low', w: 10 },
    )
    const top = stroke(
      [
        [0, 0],
        [100, 0],
      ],
      { id: 'top', w: 2 },
    )
    expect(itemAt([s, top], [50, 6], 1)?.id).toBe('low')
    expect(itemAt([s, top], [50, 1], 1)?.id).toBe('top')
    expect(itemAt([s, top], [50, 7], 1)).toBeNull()
  })

  it.each<[string, Record<string, unknown>, Partial<Item>]>([
    [
      'a box with a label',
      { t: 'box', x: 10, y: 20, w: 100, h: 50, text: 'L', c: 'green' },
      { kind: 'shape', t: 'rect', x: 15, y: 30, w: 50, h: 25, label: 'L', fs: 9.6, color: '#3FCF8E' },
    ],
    ['a circle without r', { t: 'circle', x: 100, y: 100 }, { t: 'ellipse', x: 45, y: 55, w: 30, h: 30, color: '#40D4FF' }],
    ['a highlight', { t: 'highlight', x: 0, y: 0, w: 10, h: 10 }, { t: 'highlight', color: '#F2B84B' }],
    ['an arrow', { t: 'arrow', x: 0, y: 0, x2: 20, y2: -10 }, { t: 'arrow', w: 10, h: -5 }],
    ['a text', { t: 'text', x: 0, y: 0, text: 'hi', size: 90 }, { kind: 'text', size: 22, hand: true }],
    ['a dot', { t: 'dot', x: 10, y: 10 }, { t: 'ellipse', x: 10, y: 20, w: 10, h: 10, lw: 6 }],
  ])('converts %s', (_, shape, expected) => {
    expect(shapeToItem(shape as never, 10, 20, 2)).toMatchObject(expected)
  })

  it('a one-point curve draws nothing; an unknown kind neither', () => {
    expect(shapeToItem({ t: 'curve', pts: [[1, 1]] } as never, 0, 0, 1)).toBeNull()
    expect(shapeToItem({ t: 'star' } as never, 0, 0, 1)).toBeNull()
  })
})

function applyHost(items: Item[] = []) {
  const log = { said: [] as [string, number][], notices: [] as string[], changes: 0 }
  const host: ApplyHost = {
    items: () => items,
    change: (next) => {
      items = next
      log.changes++
    },
    addEmbed: (e) => {
      items = keepThreeLive([...items, e], e.id)
    },
    freeSpace: () => [0, 0],
    now: () => 1000,
    say: (t, d) => log.said.push([t, d]),
    notice: (t) => log.notices.push(t),
    fly: () => undefined,
    modelTexts: {},
    episodeId: null,
  }
  return { host, log, items: () => items }
}
const fire = (host: ApplyHost, ...events: object[]) => events.forEach((e) => applyEvent(e as PageEvent, host))

describe('studio events', () => {
  it(`a board scene of 20 steps draws the first ${BOARD_STEPS}, spoken in turn`, () => {
    const steps = Array.from({ length: 20 }, (_, i) => ({
      say: i ? 'one two three four five six seven eight' : 'Hi.',
      shapes: [{ t: 'dot', x: i, y: 0 }],
    }))
    const { host, log, items } = applyHost()
    fire(host, { type: 'scene', canvas: 'board', scene: { title: 'Twenty', steps } })
    expect(items().filter((i) => i.kind === 'shape')).toHaveLength(16)
    expect(items()[0]).toMatchObject({ kind: 'text', text: 'Twenty', size: 30, bold: true })
    expect(log.said.slice(0, 3).map(([, d]) => d)).toEqual([0, 1800, 1800 + stepDelay('one two three four five six seven eight')])
    expect(stepDelay('one two three four five six seven eight')).toBe(3240)
    expect(log.changes).toBe(1)
  })

  it('a fourth 3D embed freezes the oldest; cards never count', () => {
    const { host, items } = applyHost([embed('card', 'card')])
    for (const title of ['a', 'b', 'c', 'd']) fire(host, { type: 'scene', canvas: '3d', scene: { title } })
    const live = items()
      .filter((i) => i.kind === 'embed' && !i.frozen)
      .map((i) => (i as EmbedItem).title)
    expect(live).toEqual(['card', 'b', 'c', 'd'])
  })

  it('a board loaded with five embeds keeps the last two live, nothing streaming', () => {
    const loaded = settleLoaded(['a', 'b', 'c', 'd', 'e'].map((id) => embed(id, 'model', { streaming: true })))
    expect(loaded.map((e) => (e as EmbedItem).frozen)).toEqual([true, true, true, false, false])
    expect(loaded.every((e) => (e as EmbedItem).played && !(e as EmbedItem).streaming)).toBe(true)
  })

  it('a failed model without parts is removed with the text; one with parts stays', () => {
    const { host, log, items } = applyHost([
      embed('empty', 'model', { req: 'r1' }),
      embed('some', 'model', { req: 'r2', model: { parts: [{ id: 'a' }] } }),
    ])
    fire(host, { type: 'model_failed', req: 'r1', text: '' }, { type: 'model_failed', req: 'r2', text: 'Ran out.' })
    expect(log.notices).toEqual(['The 3D model could not be built.'])
    expect(items()).toEqual([expect.objectContaining({ id: 'some', failed: 'Ran out.', streaming: false })])
  })

  it('streamed parts fill the model embed of their request', () => {
    const { host, items } = applyHost()
    fire(host, { type: 'scene', canvas: 'model', scene: { title: 'Pump', req: 'm1', model: { parts: [] } } })
    fire(host, { type: 'model_delta', req: 'm1', text: '{"title":"Big pump","parts":[{"id":"a","shape":"box"},' })
    fire(host, { type: 'model_delta', req: 'm1', text: '{"id":"b","shape":"box"}' })
    expect(items()[0]).toMatchObject({ type: 'model', title: 'Big pump', streaming: true })
    expect(((items()[0] as EmbedItem).model as { parts: unknown[] }).parts.length).toBeGreaterThanOrEqual(1)
  })

  it('episode chapters 0..15 replace their chapter; 16 is ignored', () => {
    const { host, items } = applyHost()
    fire(host, { type: 'scene', canvas: 'episode', scene: { title: 'Flight', chapters: [{ title: 'Lift', pending: true }] } })
    fire(
      host,
      { type: 'episode_chapter', index: 0, chapter: { title: 'Lift', scene: {} }, total: 2 },
      { type: 'episode_chapter', index: 16, chapter: { title: 'X' }, total: 2 },
    )
    expect(((items()[0] as EmbedItem).scene as { chapters: unknown[] }).chapters).toEqual([{ title: 'Lift', scene: {} }])
  })

  it('a card becomes a card embed', () => {
    const { host, items } = applyHost()
    fire(host, { type: 'board_card', card: { title: 'T'.repeat(90), body: 'B' } })
    expect(items()[0]).toMatchObject({ type: 'card', title: 'T'.repeat(80), w: 440, h: 250 })
  })
})

describe('boards and saving', () => {
  it('adds at most 20 boards, closes back to a fresh Board 1, and names a board once', () => {
    let tabs = { list: [{ id: 'b1', title: 'Board 1' }], cur: 'b1' }
    for (let i = 0; i < 19; i++) tabs = addBoard(tabs, 1000 + i)!
    expect(tabs.list.at(-1)).toEqual({ id: `b${(1018).toString(36)}`, title: 'Board 20' })
    expect(addBoard(tabs)).toBeNull()
    expect(closeBoard({ list: [{ id: 'b1', title: 'x' }], cur: 'b1' }, 'b1')).toEqual({ list: [{ id: 'b1', title: 'Board 1' }], cur: 'b1' })
    const named = autoTitle(tabs, 'b1', 'How lungs work and why we breathe at all')
    expect(named.list[0].title).toBe('How lungs work and why we br')
    expect(autoTitle(named, 'b1', 'Other')).toBe(named)
  })

  it('the stored form outlines large pictures and drops what is not kept', () => {
    const big = 'data:image/jpeg;base64,'.padEnd(3_000_000, 'A')
    const items: Item[] = [
      { id: 'p', kind: 'image', x: 0, y: 0, w: 1, h: 1, src: big, name: 'pic', born: 5 },
      { id: 'q', kind: 'image', x: 0, y: 0, w: 1, h: 1, src: 'data:small', name: 'pic' },
      embed('d', 'deck', { slides: [big, 'tiny'], streaming: true }),
    ]
    const { record, blobs } = storedForm('qev.studio.b2', items, { x: 0, y: 0, z: 1 }, false, 7)
    expect(blobs.map(([k, v]) => [k, v.length])).toEqual([
      ['qev.studio.b2#p', 3_000_000],
      ['qev.studio.b2#d.0', 3_000_000],
    ])
    expect(record.items[0]).toEqual({ id: 'p', kind: 'image', x: 0, y: 0, w: 1, h: 1, src: '@blob:qev.studio.b2#p', name: 'pic' })
    expect(record.items[1]).toMatchObject({ src: 'data:small' })
    expect(record.items[2]).toMatchObject({ slides: ['@blob:qev.studio.b2#d.0', 'tiny'], streaming: false })
    expect(JSON.stringify(record).length).toBeLessThan(2000)
  })
})

describe('Blender models', () => {
  it('builds the model from the recipe and the built file, parts named as their nodes', () => {
    const recipe = {
      parts: [
        { id: 'left wing', label: 'Left wing', info: 'Lifts', explode: [0, 100, 0] },
        'not a part',
        { id: 'bolt' },
        { id: 'bolt', label: 'Second' },
      ],
      steps: [{ say: 's' }],
    }
    expect(blenderModel(recipe, { glb: 'Z2xi', parts: 3 })).toEqual({
      glb: 'data:model/gltf-binary;base64,Z2xi',
      parts: [
        { id: 'leftwing', label: 'Left wing', info: 'Lifts', explode: [0, 1, 0] },
        { id: 'bolt', label: '', info: '', explode: [0, 0, 0] },
        { id: 'bolt-2', label: 'Second', info: '', explode: [0, 0, 0] },
      ],
      steps: [{ say: 's' }],
    })
    expect(blenderModel(recipe, { glb: '' })).toBeNull()
  })
})
