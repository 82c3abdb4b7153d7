import { describe, expect, it } from 'vitest'
import {
  type BoardState,
  FAILED_MODEL,
  applyBoardEvent,
  applyLayout,
  applyStored,
  boardTitle,
  caption,
  courseButton,
  initialBoard,
  mainView,
} from '../../board/lib/boardState'
import type { PageEvent } from '../../shared/bridge/events'
import { cleanPartModel, parsePartialModel } from '../../shared/model/partModel'

const steps = (n: number) => Array.from({ length: n }, (_, i) => ({ say: `Step ${i + 1}.`, shapes: [{ t: 'dot', x: i, y: i }] }))
const board2d = (title: string, n = 3) => ({
  type: 'scene',
  canvas: 'board',
  scene: { title, steps: steps(n) },
  map: null,
  topic: 'graphs',
})
const part = (id: string) => ({ id, shape: 'box', label: id.toUpperCase() })
const modelText = (ids: string[], open = '') => `{"title":"Pump","parts":[${ids.map((id) => JSON.stringify(part(id))).join(',')}${open}`
const modelScene = (req: string, extra: object = {}) => ({
  type: 'scene',
  canvas: 'model',
  scene: { title: 'A pump', req, model: { parts: [], steps: [] }, ...extra },
  topic: null,
})
const episode = {
  type: 'scene',
  canvas: 'episode',
  scene: {
    title: 'Flight',
    chapters: [
      { title: 'Lift', pending: true },
      { title: 'Drag', pending: true },
    ],
  },
  map: null,
  topic: null,
}

function after(...events: object[]): BoardState {
  const st = initialBoard()
  for (const e of events) applyBoardEvent(st, e as PageEvent)
  return st
}

const partIds = (st: BoardState) => ((st.scene?.model as { parts: { id: string }[] }).parts ?? []).map((p) => p.id)

describe('board page events', () => {
  it.each<[string, object[], (st: BoardState) => void]>([
    [
      'a board scene is shown from its first step, with its topic',
      [board2d('Lines')],
      (st) => {
        expect(st.scene).toMatchObject({ title: 'Lines', canvas: 'board' })
        expect([st.step, st.topic, mainView(st)]).toEqual([0, 'graphs', '2d'])
      },
    ],
    [
      'a screen scene leaves the board as it was',
      [board2d('Lines'), { ...board2d('On screen'), canvas: 'screen' }],
      (st) => {
        expect(st.scene?.title).toBe('Lines')
      },
    ],
    [
      "the event canvas wins over the scene's own",
      [{ ...board2d('X'), canvas: '3d', scene: { canvas: 'board', objects: [] } }],
      (st) => {
        expect([st.scene?.canvas, mainView(st)]).toEqual(['3d', '3d'])
      },
    ],
    [
      'a scene with no scene clears the board',
      [board2d('Lines'), { type: 'scene', scene: null }],
      (st) => {
        expect([st.scene, mainView(st)]).toEqual([null, 'empty'])
      },
    ],
    ['a topic that is not text is no topic', [{ ...board2d('Lines'), topic: { t: 1 } }], (st) => expect(st.topic).toBe('')],
    [
      'model_delta for a model not shown is stored, and used once that model is shown',
      [
        board2d('Lines'),
        { type: 'model_delta', req: 'm7', text: modelText(['a', 'b']).slice(0, 30) },
        { type: 'model_delta', req: 'm7', text: modelText(['a', 'b']).slice(30) + ',{"id":"c"' },
        modelScene('m7'),
      ],
      (st) => {
        expect(st.scene?.title).toBe('Pump')
        expect(partIds(st)).toEqual(['a', 'b'])
      },
    ],
    [
      'model_delta for the shown model grows it',
      [modelScene('m1'), { type: 'model_delta', req: 'm1', text: modelText(['a']) }],
      (st) => {
        expect(partIds(st)).toEqual(['a'])
      },
    ],
    [
      'model_delta for another request leaves the shown model',
      [modelScene('m1'), { type: 'model_delta', req: 'm2', text: modelText(['a']) }],
      (st) => {
        expect(partIds(st)).toEqual([])
        expect(st.modelTexts.m2.text).toBe(modelText(['a']))
      },
    ],
    [
      'a final model is cleaned as a whole',
      [modelScene('m1', { final: true, model: { parts: [part('z'), 'junk'], steps: [] } })],
      (st) => {
        expect(partIds(st)).toEqual(['z'])
        expect(st.scene?.model).toMatchObject({ steps: [{ say: '', focus: [], explode: 0 }] })
      },
    ],
    [
      'a final model with no usable part keeps the streamed parts',
      [{ type: 'model_delta', req: 'm1', text: modelText(['a']) }, modelScene('m1', { final: true, model: { parts: 'x' } })],
      (st) => expect(partIds(st)).toEqual(['a']),
    ],
    [
      'model_failed for the shown model marks it failed with the parts that came',
      [modelScene('m1'), { type: 'model_delta', req: 'm1', text: modelText(['a']) }, { type: 'model_failed', req: 'm1', text: '' }],
      (st) => {
        expect(st.scene).toMatchObject({ final: true, failed: FAILED_MODEL })
        expect(partIds(st)).toEqual(['a'])
      },
    ],
    [
      'model_failed for another request changes nothing',
      [modelScene('m1'), { type: 'model_failed', req: 'm2', text: 'No.' }],
      (st) => {
        expect(st.scene?.failed).toBeUndefined()
      },
    ],
    [
      'episode_chapter replaces its chapter of the shown episode',
      [episode, { type: 'episode_chapter', index: 1, chapter: { title: 'Drag', scene: { steps: steps(1) } }, total: 2 }],
      (st) => {
        expect((st.scene?.chapters as object[])[1]).toEqual({ title: 'Drag', scene: { steps: steps(1) } })
        expect((st.scene?.chapters as object[])[0]).toEqual({ title: 'Lift', pending: true })
      },
    ],
    [
      'episode_chapter without an episode is ignored',
      [board2d('Lines'), { type: 'episode_chapter', index: 0, chapter: { title: 'Lift' }, total: 2 }],
      (st) => {
        expect(st.scene?.chapters).toBeUndefined()
      },
    ],
    [
      'episode_chapter without a chapter, or past 16, is ignored',
      [episode, { type: 'episode_chapter', index: 0, total: 2 }, { type: 'episode_chapter', index: 16, chapter: { title: 'X' }, total: 2 }],
      (st) => expect(st.scene?.chapters).toEqual(episode.scene.chapters),
    ],
    [
      'board_card without a visual clears the scene and shows only the card',
      [board2d('Lines'), { type: 'board_card', card: { title: 'Slope', body: 'Rise over run.' } }],
      (st) => {
        expect([st.scene, st.card?.title, mainView(st), boardTitle(st)]).toEqual([null, 'Slope', 'none', 'Slope'])
      },
    ],
    [
      'board_card with a visual shows it on the board, silent and captionless',
      [{ type: 'board_card', card: { title: 'Slope', visual: { steps: steps(2) } } }],
      (st) => {
        expect([st.scene?.canvas, mainView(st), caption(st)]).toEqual(['board', '2d', null])
      },
    ],
    [
      'the next scene takes the card away',
      [{ type: 'board_card', card: { title: 'Slope' } }, board2d('Lines')],
      (st) => {
        expect([st.card, boardTitle(st)]).toEqual([null, 'Lines'])
      },
    ],
    [
      'a card that is not an object shows nothing',
      [{ type: 'board_card', card: 'hello' }],
      (st) => {
        expect([st.card, mainView(st), boardTitle(st)]).toEqual([null, 'empty', 'Whiteboard'])
      },
    ],
  ])('%s', (_name, events, check) => {
    check(after(...events))
  })

  it('counts every step in the caption, the undrawn ones too', () => {
    const st = after(board2d('Long', 12))
    st.step = 2
    expect(caption(st)).toEqual({ count: '3/12', say: 'Step 3.' })
    st.step = 12
    expect(caption(st)).toBeNull()
  })

  it('offers the course only with a topic, a scene and a size above small', () => {
    const st = after(board2d('Lines'))
    expect(courseButton(st)).toBe('Take the full course on graphs')
    st.size = 's'
    expect(courseButton(st)).toBeNull()
    expect(courseButton(after({ ...board2d('Lines'), topic: null }))).toBeNull()
  })

  it('restores the stored scene or card from board_ready, and ignores anything else', () => {
    const st = initialBoard()
    applyStored(st, null)
    applyStored(st, 'scene')
    expect(st.scene).toBeNull()
    applyStored(st, { type: 'board_card', card: { title: 'Kept' } })
    expect(st.card?.title).toBe('Kept')
  })

  it('takes size and docked from board_layout replies only when they are readable', () => {
    const st = initialBoard()
    applyLayout(st, { size: 'l', docked: false })
    expect([st.size, st.docked]).toEqual(['l', false])
    applyLayout(st, { size: 'x', docked: 'yes' })
    expect([st.size, st.docked]).toEqual(['m', false])
    applyLayout(st, null)
    expect([st.size, st.docked]).toEqual(['m', false])
  })
})

describe('streamed part models', () => {
  it.each([
    ['nothing yet', '', []],
    ['no parts key', '{"title":"x"}', []],
    ['an unfinished last part', modelText(['a'], ',{"id":"b","shape":"box"'), ['a']],
    ['braces inside strings', '{"parts":[{"id":"a","info":"} { ]"},{"id":"b"}]}', ['a', 'b']],
    ['escaped quotes', '{"parts":[{"id":"a","label":"say \\"}\\""},{"id":"b"}', ['a', 'b']],
    ['a part that is not JSON, then a good one', '{"parts":[{"id":a},{"id":"b"}]', ['b']],
    ['a lathe with too few points, dropped', '{"parts":[{"id":"l","shape":"lathe","profile":[[1,1]]},{"id":"b"}]', ['b']],
    ['the end of the list', '{"parts":[{"id":"a"}],"steps":[{"id":"s"}]}', ['a']],
  ])('reads the parts of %s', (_name, text, ids) => {
    expect(parsePartialModel(text).parts.map((p) => p.id)).toEqual(ids)
  })

  it('reads title and say anywhere, unescaped', () => {
    expect(parsePartialModel('{"say":"A \\"pump\\".","title":"Pump \\u00e9"}')).toMatchObject({ title: 'Pump é', say: 'A "pump".' })
  })

  it('cleans parts: ids, shapes, colours, ranges and repeats', () => {
    const model = cleanPartModel({
      parts: [
        { shape: 'hexagon', color: 'red', size: [9999, 'x'], label: '<b>Lid</b>\n' },
        { id: 'g', shape: 'gear', teeth: 200, repeat: { count: 3.6, radial: true, axis: 'w' } },
      ],
      steps: [{ say: 'Look.', focus: ['g', 'nope'], explode: 3, cut: { axis: 'q' } }],
    })
    expect(model?.parts[0]).toMatchObject({
      id: 'p0',
      shape: 'box',
      color: '#a3abc2',
      size: [2000, 2, 2],
      label: 'b Lid /b',
      material: 'plastic',
    })
    expect(model?.parts[1]).toMatchObject({ teeth: 80, repeat: { count: 4, radial: true, axis: 'y' } })
    expect(model?.steps).toEqual([{ say: 'Look.', focus: ['g'], explode: 1 }])
    expect(cleanPartModel({ parts: [] })).toBeUndefined()
    expect(cleanPartModel({ glb: 'file:///etc/passwd.glb', parts: [{ id: 'a' }] })?.glb).toBeUndefined()
  })
})
