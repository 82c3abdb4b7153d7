import { describe, expect, it } from 'vitest'
import { cleanObjectPart, cleanScene, cleanShape } from '../../shared/scene/scene'
import { type EpisodeChapter, cleanEpisode } from '../../shared/episodes/sceneEpisode'

const long = (n: number) => 'é'.repeat(n)

describe('cleanShape', () => {
  it.each([
    ['numeric text is read', { t: 'box', x: '12' }, { x: 12 }],
    ['words are 0', { t: 'box', x: 'left' }, { x: 0 }],
    ['far values are clamped', { t: 'box', x: 1e9, y: -1e9 }, { x: 10000, y: -10000 }],
    ['infinity and objects are 0', { t: 'dot', x: Infinity, y: { a: 1 }, r: [3] }, { x: 0, y: 0, r: 0 }],
    ['text is cut by characters', { t: 'text', text: long(400) }, { text: long(300) }],
    ['kind is cut', { t: 'x'.repeat(30) }, { t: 'x'.repeat(20) }],
    ['missing text is empty', { t: 'dot' }, { text: '' }],
    ['numbers become text', { t: 'text', text: 42 }, { text: '42' }],
    ['an object as text is empty', { t: 'text', text: { evil: true } }, { text: '' }],
    [
      'points keep pairs of numbers',
      { t: 'curve', pts: [[1, '2'], 'x', [1e6], null] },
      {
        pts: [
          [1, 2],
          [10000, 0],
        ],
      },
    ],
    ['a single point is a list of it', { t: 'curve', pts: 5 }, { pts: [] }],
    ['other keys pass through', { t: 'box', note: 'kept' }, { note: 'kept' }],
  ])('%s', (_what, raw, expected) => {
    expect(cleanShape(raw)).toMatchObject(expected)
  })

  it('drops absent numbers and unusable colours, never rejects', () => {
    const shape = cleanShape({ t: 'box', c: 'x'.repeat(40) })!
    expect('x' in shape).toBe(false)
    expect('c' in shape).toBe(false)
    expect(cleanShape({ t: 'box', c: 'cyan' })!.c).toBe('cyan')
    expect(cleanShape({ t: 'box', c: 7 })!.c).toBeUndefined()
    for (const bad of [null, undefined, 'box', 3, [1, 2]]) expect(cleanShape(bad)).toBeUndefined()
  })
})

describe('cleanObjectPart', () => {
  it.each([
    ['size is clamped', { size: 9 }, { size: 4 }],
    ['a size list gives three numbers', { size: [9, 'a'] }, { size: [4, 0.4, 0.4] }],
    ['tiny size', { size: 0 }, { size: 0.02 }],
    ['missing size', {}, { size: 0.4, shape: 'box', pos: [0, 0, 0], rot: [0, 0, 0], glow: false, metal: false }],
    ['position and rotation are clamped', { pos: [5, -5, '1'], rot: [1000, -1000] }, { pos: [3, -3, 1], rot: [720, -720, 0] }],
    ['opacity is clamped', { opacity: 2 }, { opacity: 1 }],
    ['opacity text that is no number', { opacity: 'half' }, { opacity: 1 }],
    ['spin on an axis', { spin: 'y' }, { spin: 'y' }],
    ['booleans from true', { glow: true, metal: 'true' }, { glow: true, metal: true }],
    [
      'profile pairs clamped',
      { profile: [[5, 5], 'x', [-1, -9]] },
      {
        profile: [
          [3, 3],
          [0, -3],
        ],
      },
    ],
    ['material cut', { material: 'm'.repeat(30) }, { material: 'm'.repeat(20) }],
    ['other keys unchanged', { teeth: 12, repeat: { count: 4 } }, { teeth: 12, repeat: { count: 4 } }],
  ])('%s', (_what, raw, expected) => {
    expect(cleanObjectPart(raw)).toMatchObject(expected)
  })

  it('leaves out what has no usable value', () => {
    const part = cleanObjectPart({ opacity: null, spin: 'w', material: '', glow: 'yes' })!
    expect('opacity' in part).toBe(false)
    expect('spin' in part).toBe(false)
    expect('material' in part).toBe(false)
    expect('profile' in part).toBe(false)
    expect(part.glow).toBe(false)
    expect(cleanObjectPart('box')).toBeUndefined()
  })
})

describe('cleanScene', () => {
  it('makes ids unique and keeps only links and step ids that name objects', () => {
    const scene = cleanScene({
      canvas: '3d',
      objects: [{ id: 'a' }, { id: 'a' }, 'junk', { label: 'no id' }],
      links: [{ from: 'a', to: 'a_', flow: true }, { from: 'a', to: 'a' }, { from: 'a', to: 'ghost' }, 7],
      steps: [{ say: 'Look.', show: ['a', 'ghost'], focus: 'a_' }, 'junk'],
    })!
    expect(scene.objects.map((o) => o.id)).toEqual(['a', 'a_', 'o2'])
    expect(scene.links).toEqual([{ from: 'a', to: 'a_', label: '', flow: true }])
    expect(scene.steps).toEqual([{ say: 'Look.', show: ['a'], focus: ['a_'] }])
    expect(scene.canvas).toBe('3d')
  })

  it.each([
    ['not an object', 'board', undefined],
    ['a list', [1], undefined],
    ['null', null, undefined],
    ['empty object', {}, { title: '', objects: [], links: [], steps: [] }],
    ['single step as a value', { steps: { say: 'One.' } }, { steps: [{ say: 'One.', show: [], focus: [] }] }],
    ['empty text lists', { objects: '', steps: '' }, { objects: [], steps: [] }],
  ])('%s', (_what, raw, expected) => {
    if (expected === undefined) expect(cleanScene(raw)).toBeUndefined()
    else expect(cleanScene(raw)).toMatchObject(expected)
  })

  it('fills object defaults and clamps positions and sizes', () => {
    const [o] = cleanScene({ objects: [{ pos: [100, '2'], size: 'big', c: '#ff0000', parts: [{ size: 9 }, 'x'] }] })!.objects
    expect(o).toMatchObject({ id: 'o0', shape: 'sphere', label: '', pos: [60, 2, 0], size: 1, c: '#ff0000' })
    expect(o.parts).toHaveLength(1)
    expect(o.parts![0].size).toBe(4)
    expect('parts' in cleanScene({ objects: [{ parts: null }] })!.objects[0]).toBe(false)
  })

  it('keeps show entries when the scene has no objects and cuts the lists', () => {
    const scene = cleanScene({
      title: long(200),
      steps: [
        { say: long(500), show: ['x'], shapes: Array.from({ length: 30 }, () => ({ t: 'dot' })) },
        ...Array.from({ length: 20 }, () => ({ say: 'more' })),
      ],
      objects: Array.from({ length: 50 }, (_, i) => ({ id: `n${i}` })),
    })!
    expect(scene.title).toBe(long(120))
    expect(scene.objects).toHaveLength(40)
    expect(scene.steps).toHaveLength(16)
    expect(scene.steps[0].say).toBe(long(400))
    expect(scene.steps[0].shapes).toHaveLength(24)
    expect('shapes' in scene.steps[1]).toBe(false)
    expect(cleanScene({ steps: [{ show: ['x'] }] })!.steps[0].show).toEqual(['x'])
  })
})

describe('cleanEpisode', () => {
  const canvasOf = (c: EpisodeChapter) => ('scene' in c ? c.scene.canvas : undefined)
  const boardStep = { say: 'Here.', shapes: [{ t: 'dot', x: 1, y: 2 }] }

  it('keeps pending and playable chapters, numbering by position', () => {
    const episode = cleanEpisode({
      title: '',
      music: 'loud',
      total: 99,
      chapters: [
        { title: 'Start', scene: { canvas: 'board', steps: [boardStep] } },
        'junk',
        { pending: true },
        { title: 'Empty', scene: { steps: [] } },
        { objects: [{ id: 'a' }], steps: [{ say: 'A.', show: ['a'] }] },
      ],
    })!
    expect(episode.title).toBe('Start')
    expect(episode.music).toBe('calm')
    expect(episode.total).toBe(16)
    expect(episode.chapters.map((c) => c.title)).toEqual(['Start', 'Chapter 2', 'Chapter 4'])
    expect(episode.chapters[1]).toEqual({ title: 'Chapter 2', pending: true })
    expect(canvasOf(episode.chapters[2])).toBe('3d')
  })

  it.each([
    ['not an object', 'episode'],
    ['no chapters', { title: 'T' }],
    ['only unplayable chapters', { chapters: [{ title: 'x' }, { scene: 'y' }] }],
  ])('%s gives nothing', (_what, raw: unknown) => {
    expect(cleanEpisode(raw)).toBeUndefined()
  })

  it('reports at least the chapters kept and reads a chapter without a scene as its own scene', () => {
    const episode = cleanEpisode({
      music: 'epic',
      total: 'two',
      chapters: [
        { title: long(100), steps: [boardStep] },
        { pending: 'true', title: 'Next' },
      ],
    })!
    expect(episode.total).toBe(2)
    expect(episode.music).toBe('epic')
    expect(episode.chapters[0].title).toBe(long(80))
    expect(canvasOf(episode.chapters[0])).toBe('board')
    expect(episode.chapters[1]).toEqual({ title: 'Next', pending: true })
  })
})
