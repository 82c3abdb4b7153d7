import * as THREE from 'three'
import { describe, expect, it, vi } from 'vitest'
import { cleanObjectPart } from '../../shared/scene/scene'
import { buildAssembly } from '../../shared/scene3d/parts'
import { serverBase } from '../../shared/model/assets'
import { loadAssetIndex } from '../../shared/scene3d/assets'
import {
  FIGURES,
  PALETTE,
  assetEntry,
  figureOf,
  frameObjects,
  growScale,
  indexEntries,
  planScene,
  stateAfter,
  stepWait,
} from '../../shared/scene3d/plan'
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
    ['constructor', undefined],
  ])('%s draws as %s', (shape, figure) => {
    expect(figureOf(shape)).toBe(figure)
  })

  it('reads objects: clamped, coloured by name or index, at most 12, links only between them', () => {
    const objects = Array.from({ length: 14 }, (_, i) => ({
      id: `o${i}`,
      shape: 'sphere',
      pos: [i === 0 ? 99 : 0, -9, 0],
      size: i === 1 ? 9 : undefined,
    }))
    objects[2] = { ...objects[2], c: 'red' } as (typeof objects)[number]
    objects[3] = { ...objects[3], c: 'toString' } as (typeof objects)[number]
    const plan = planScene({
      objects,
      links: [
        { from: 'o0', to: 'o1' },
        { from: 'o0', to: 'o13' },
      ],
      steps: [],
    })!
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
    links: [
      { from: 'a', to: 'b' },
      { from: 'b', to: 'c' },
    ],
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
    ['https://me:secret@api.mentovo.example', undefined],
    ['https://api.mentovo.example/?to=elsewhere', undefined],
    [42, undefined],
  ])('server %s gives asset base %s (else built-in figures only)', (server, base) => {
    expect(serverBase(server)).toBe(base)
  })

  it.each([
    [
      { url: '/models/heart.glb', scale: 2 },
      { url: 'https://s/models/heart.glb', scale: 2 },
    ],
    [
      { url: 'models/x.glb', scale: 0 },
      { url: 'https://s/models/x.glb', scale: 0.05 },
    ],
    [{ url: 'models/x.gltf' }, undefined],
    [{ url: 'https://evil.example/x.glb' }, undefined],
    [{ url: '../../x.glb' }, undefined],
    [{ url: 'a b.glb' }, undefined],
    ['x.glb', undefined],
  ])('entry %j is %j', (entry, used) => {
    expect(assetEntry(entry, 'https://s')).toEqual(used)
  })

  it.each(['http://api.mentovo.example', 'https://api.mentovo.example'])(
    'with server %s an unreachable or refused index keeps the built-in figures',
    async (server) => {
      const fetcher = vi.fn(async () => {
        throw new Error('offline')
      })
      const index = await loadAssetIndex(server, fetcher as unknown as typeof fetch)
      expect(fetcher).toHaveBeenCalledTimes(server.startsWith('https') ? 1 : 0)
      expect(index.entry('heart')).toBeUndefined()
      expect(await index.load('heart')).toBeUndefined()
    },
  )

  it('reads the index under "models" or as the whole reply', () => {
    expect(indexEntries({ models: { heart: {} } })).toEqual({ heart: {} })
    expect(indexEntries({ heart: {} })).toEqual({ heart: {} })
    expect(indexEntries([1])).toEqual({})
  })
})

describe('3D scene object assemblies', () => {
  const CYAN = PALETTE.cyan
  const built = (part: Record<string, unknown>) => buildAssembly([cleanObjectPart(part)!], CYAN)
  const only = (part: Record<string, unknown>) => built(part).group.children[0] as THREE.Mesh
  const surfaceOf = (part: Record<string, unknown>) => only(part).material as THREE.MeshPhysicalMaterial
  const hex = (c: string) => new THREE.Color(c).getHexString()

  it.each<
    [
      string,
      Record<string, unknown>,
      Partial<Record<'colour' | 'roughness' | 'metalness' | 'transmission' | 'emissiveIntensity', string | number>>,
    ]
  >([
    ['no material: the plain surface in the object colour', {}, { colour: CYAN, roughness: 0.42, metalness: 0.08 }],
    ['"metal" true: the plain metal surface', { metal: true }, { roughness: 0.25, metalness: 0.9 }],
    ['an unknown material: the plain surface', { material: 'unobtainium' }, { roughness: 0.42, metalness: 0.08 }],
    ['gold without a colour: its own gold', { material: 'gold' }, { colour: '#d4a53c', roughness: 0.2, metalness: 1 }],
    ['gold with a palette colour: that colour', { material: 'gold', c: 'red' }, { colour: PALETTE.red, metalness: 1 }],
    ['a colour name that is no palette name: the object colour', { c: 'constructor' }, { colour: CYAN }],
    ['rubber in the object colour', { material: 'rubber' }, { colour: CYAN, roughness: 0.9, metalness: 0 }],
    ['glass: see-through', { material: 'glass' }, { transmission: 1, roughness: 0.02 }],
    ['emissive: glows at the preset level', { material: 'emissive' }, { emissiveIntensity: 1.8 }],
    ['glow: emits its colour at 1.1', { glow: true, material: 'wood' }, { emissiveIntensity: 1.1 }],
    ['no glow: dark until focused', { material: 'chrome' }, { emissiveIntensity: 0 }],
  ])('%s', (_, extra, want) => {
    const m = surfaceOf({ shape: 'sphere', ...extra })
    const got = {
      colour: `#${m.color.getHexString()}`,
      roughness: m.roughness,
      metalness: m.metalness,
      transmission: m.transmission,
      emissiveIntensity: m.emissiveIntensity,
    }
    for (const [key, value] of Object.entries(want)) {
      if (key === 'colour') expect(got.colour).toBe(`#${hex(value as string)}`)
      else expect(got[key as keyof typeof got]).toBeCloseTo(value as number)
    }
    // Focus lights every part in its own colour.
    expect(m.emissive.getHexString()).toBe(m.color.getHexString())
  })

  it.each<[string, Record<string, unknown>, boolean]>([
    ['a solid part', {}, true],
    ['a glass part', { material: 'glass' }, false],
    ['a half see-through part', { opacity: 0.5 }, false],
  ])('%s casts a shadow: %s', (_, extra, casts) => {
    const mesh = only({ shape: 'cylinder', ...extra })
    expect(mesh.castShadow).toBe(casts)
    expect(mesh.renderOrder).toBe(casts ? 0 : 1)
  })

  it('gives two parts that look the same separate materials', () => {
    const { group } = buildAssembly([cleanObjectPart({ material: 'gold' })!, cleanObjectPart({ material: 'gold' })!], CYAN)
    const [a, b] = group.children as THREE.Mesh[]
    expect(a.material).not.toBe(b.material)
  })

  const extent = (part: Record<string, unknown>) => {
    const mesh = only(part)
    mesh.geometry.computeBoundingBox()
    return mesh.geometry
      .boundingBox!.getSize(new THREE.Vector3())
      .toArray()
      .map((n) => Math.round(n * 100) / 100)
  }

  it.each<[string, Record<string, unknown>, number[]]>([
    ['an unknown shape is a box of the default size', { shape: 'teapot' }, [0.4, 0.4, 0.4]],
    ['sizes are kept to 3', { shape: 'box', size: [9, 1, 0.001] }, [3, 1, 0.02]],
    ['a gear lies flat, its thickness up', { shape: 'gear', size: [1, 0.2, 1] }, [1, 0.22, 1]],
    [
      'a lathe is drawn at its profile size',
      {
        shape: 'lathe',
        size: 3,
        profile: [
          [0.5, 0],
          [0.5, 1],
        ],
      },
      [1, 1, 1],
    ],
    [
      'an extrude outline is kept within the object',
      {
        shape: 'extrude',
        size: [1, 1, 0.5],
        outline: [
          [0, 0],
          [9, 0],
          [0, 1],
        ],
      },
      [3.22, 1.19, 0.68],
    ],
    ['a rounded box', { shape: 'rounded-box', size: [1, 0.5, 2] }, [1, 0.5, 2]],
  ])('%s', (_, part, size) => {
    expect(extent(part)).toEqual(size)
  })

  it.each<[string, Record<string, unknown>]>([
    ['a lathe with one point', { shape: 'lathe', profile: [[1, 1]] }],
    ['an extrude without an outline', { shape: 'extrude' }],
    ['a pipe with one point', { shape: 'pipe', path: [[0, 0, 0]] }],
  ])('%s is left out', (_, part) => {
    expect(built(part).group.children).toHaveLength(0)
  })

  it('draws a repeat as one instanced mesh of at most 36 copies in a ring about the object centre', () => {
    const mesh = only({ shape: 'blade', pos: [1, 0.5, 0], repeat: { count: 99, axis: 'y' } }) as THREE.InstancedMesh
    expect(mesh).toBeInstanceOf(THREE.InstancedMesh)
    expect(mesh.count).toBe(36)
    const at = new THREE.Matrix4()
    const p = new THREE.Vector3()
    for (const i of [0, 9, 18]) {
      mesh.getMatrixAt(i, at)
      p.setFromMatrixPosition(at)
      expect(Math.hypot(p.x, p.z)).toBeCloseTo(1)
      expect(p.y).toBeCloseTo(0.5)
    }
  })

  it.each<[string, Record<string, unknown>, number]>([
    ['a single part spins', { spin: 'z', speed: 99 }, 1],
    ['a repeated part does not', { spin: 'z', repeat: { count: 4, step: [0.2, 0, 0] } }, 0],
  ])('%s', (_, part, count) => {
    const { moving } = built({ shape: 'disc', ...part })
    expect(moving).toHaveLength(count)
    if (count) expect(moving[0]).toMatchObject({ axis: 'z', speed: 30 })
  })
})
