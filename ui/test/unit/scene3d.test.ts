import { describe, expect, it, vi } from 'vitest'
import { loadAssetIndex } from '../../shared/scene3d/assets'
import { FIGURES, PALETTE, assetBase, assetEntry, figureOf, frameObjects, growScale, indexEntries, planScene, stateAfter, stepWait } from '../../shared/scene3d/plan'
import { FIGURE_RECIPES } from '../../shared/scene3d/figures'

const words = (n: number) => Array.from({ length: n }, (_, i) => `w${i}`).join(' ')

describe('3D scene figures', () => {
  it('knows 87 figure names, each drawn by a figure of its own or an alias', () => {
    expect(Object.keys(FIGURES)).toHaveLength(87)
    for (const figure of Object.values(FIGURES)) expect(FIGURE_RECIPES).toContain(figure)
  })

  it.each([
    ['Jet Engine', 'jet_engine'],
    ['jet-engine', 'jet_engine'],
    ['  DESK fan ', 'fan'],
    ['engine', 'jet_engine'],
    ['plane3d', 'airplane'],
    ['parcel', 'package'],
    ['flame', 'fire'],
    ['combustion chamber', 'combustion'],
    ['teapot', undefined],
  ])('%s draws as %s', (shape, figure) => {
    expect(figureOf(shape)).toBe(figure)
  })

  it('reads objects: clamped, coloured by name or index, at most 12, links only between them', () => {
    const objects = Array.from({ length: 14 }, (_, i) => ({ id: `o${i}`, shape: 'sphere', pos: [i === 0 ? 99 : 0, -9, 0], size: i === 1 ? 9 : undefined }))
    objects[2] = { ...objects[2], c: 'red' } as (typeof objects)[number]
    const plan = planScene({ objects, links: [{ from: 'o0', to: 'o1' }, { from: 'o0', to: 'o13' }], steps: [] })!
    expect(plan.objects).toHaveLength(12)
    expect(plan.objects[0].pos).toEqual([7, -1.2, 0])
    expect(plan.objects[1].size).toBe(2.2)
    expect(plan.objects.map((o) => o.colour).slice(0, 4)).toEqual([PALETTE.cyan, PALETTE.violet, PALETTE.red, PALETTE.amber])
    expect(plan.objects[11].colour).toBe(PALETTE.cyan)
    expect(plan.links.map((l) => l.to)).toEqual(['o1'])
  })
})

describe('3D scene steps', () => {
  it.each([
    [30, 13_000],
    [3, 2_600],
    [0, 2_600],
  ])('a line of %s words waits %s ms', (n, ms) => {
    expect(stepWait(words(n))).toBe(ms)
  })

  const plan = planScene({
    objects: [{ id: 'a' }, { id: 'b' }, { id: 'c' }],
    links: [{ from: 'a', to: 'b' }, { from: 'b', to: 'c' }],
    steps: [{ show: ['a'] }, { show: ['b', 'ghost'], focus: ['a'] }, { show: ['nothing'] }, { say: 'end' }],
  })!

  it.each<[number, string[], string[], number]>([
    [0, ['a'], ['a'], 0],
    [1, ['a', 'b'], ['a'], 1],
    [2, ['a', 'b'], [], 1],
    [3, ['a', 'b', 'c'], [], 2],
  ])('after step %s: visible %j, focused %j, %s links on', (i, visible, focus, links) => {
    const state = stateAfter(plan, i)
    expect([...state.visible].sort()).toEqual(visible)
    expect([...state.focus]).toEqual(focus)
    expect(state.links).toHaveLength(links)
  })

  it('grows from nothing past full size and settles at 1', () => {
    expect(growScale(0)).toBeCloseTo(0)
    expect(Math.max(...[0.6, 0.7, 0.8, 0.9].map(growScale))).toBeGreaterThan(1)
    expect(growScale(1)).toBe(1)
  })

  it('frames wider scenes from further away', () => {
    const near = frameObjects(planScene({ objects: [{ pos: [0, 0, 0] }] })!.objects, 1.6)
    const far = frameObjects(planScene({ objects: [{ pos: [-6, 0, 0] }, { pos: [6, 0, 0] }] })!.objects, 1.6)
    expect(far.distance).toBeGreaterThan(near.distance)
    expect(far.centre).toEqual([0, 0, 0])
  })
})

describe('3D model index', () => {
  it.each([
    ['https://api.mentovo.example/', 'https://api.mentovo.example'],
    ['http://127.0.0.1:8443', 'http://127.0.0.1:8443'],
    ['http://api.mentovo.example', undefined],
    ['http://127.0.0.1', undefined],
    ['http://localhost:8443', undefined],
    ['file:///etc', undefined],
    [42, undefined],
  ])('server %s gives asset base %s (else built-in figures only)', (server, base) => {
    expect(assetBase(server)).toBe(base)
  })

  it.each([
    [{ url: '/models/heart.glb', scale: 2 }, { url: 'https://s/models/heart.glb', scale: 2 }],
    [{ url: 'models/x.glb', scale: 0 }, { url: 'https://s/models/x.glb', scale: 0.05 }],
    [{ url: 'models/x.gltf' }, undefined],
    [{ url: 'https://evil.example/x.glb' }, undefined],
    [{ url: '../../x.glb' }, undefined],
    [{ url: 'a b.glb' }, undefined],
    ['x.glb', undefined],
  ])('entry %j is %j', (entry, used) => {
    expect(assetEntry(entry, 'https://s')).toEqual(used)
  })

  it.each(['http://api.mentovo.example', 'https://api.mentovo.example'])('with server %s an unreachable or refused index keeps the built-in figures', async (server) => {
    const fetcher = vi.fn(async () => {
      throw new Error('offline')
    })
    const index = await loadAssetIndex(server, fetcher as unknown as typeof fetch)
    expect(fetcher).toHaveBeenCalledTimes(server.startsWith('https') ? 1 : 0)
    expect(index.entry('heart')).toBeUndefined()
    expect(await index.load('heart')).toBeUndefined()
  })

  it('reads the index under "models" or as the whole reply', () => {
    expect(indexEntries({ models: { heart: {} } })).toEqual({ heart: {} })
    expect(indexEntries({ heart: {} })).toEqual({ heart: {} })
    expect(indexEntries([1])).toEqual({})
  })
})
