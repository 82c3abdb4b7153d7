import * as THREE from 'three'
import { beforeAll, describe, expect, it } from 'vitest'
import { type ApplyHost, applyEvent } from '../../studio/lib/apply'
import {
  AREA_QUESTION,
  BUILD_FAILED,
  BUILD_INCOMPLETE,
  DESIGN_FAILED,
  UPGRADED,
  breakdown,
  createDesign,
  upgradeInBlender,
} from '../../studio/lib/breakdown'
import { WAKE_FIRST, glbBytes, glbFileName, saveModelFile } from '../../studio/lib/export3d'
import type { EmbedItem, Item } from '../../studio/lib/items'

const part = (id: string) => ({ id, shape: 'box', size: [2, 2, 2] })
const recipe = { parts: [{ id: 'left wing', label: 'Left wing', explode: [0, 50, 0] }, { id: 'bolt' }], steps: [] }

type Reply = unknown | ((args: Record<string, unknown>, host: FakeHost) => unknown)

// A studio stand-in: items, the notice line, what was said and called.
class FakeHost {
  board: Item[] = []
  notices: string[] = []
  statuses: string[] = []
  said: string[] = []
  calls: [string, Record<string, unknown>][] = []
  constructor(
    public replies: Record<string, Reply>,
    public blenderOn = false,
  ) {}
  items = () => this.board
  change = (next: Item[]) => {
    this.board = next
  }
  addEmbed = (e: EmbedItem) => {
    this.board = [...this.board, e]
  }
  freeSpace = (): [number, number] => [0, 0]
  status = (t: string) => {
    this.statuses.push(t)
  }
  notice = (t: string) => {
    this.notices.push(t)
  }
  say = (t: string) => {
    this.said.push(t)
  }
  blender = () => this.blenderOn
  async invoke(name: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push([name, args])
    const r = this.replies[name]
    if (r instanceof Error) throw r.message
    const value = typeof r === 'function' ? r(args, this) : r
    if (value instanceof Error) throw value.message
    return value
  }
  embeds = () => this.board.filter((i): i is EmbedItem => i.kind === 'embed')
  names = () => this.calls.map(([n]) => n)
}

// Streamed parts reach the embed before the reply, as "model_delta" events do.
const streamThen = (parts: unknown[], reply: unknown) => (args: Record<string, unknown>, host: FakeHost) => {
  host.board = host.board.map((i) => (i.kind === 'embed' && i.req === args.req ? { ...i, model: { parts, steps: [] } } : i))
  return reply
}

describe('breakdown in 3D', () => {
  it.each<
    [
      string,
      Record<string, Reply>,
      boolean,
      { names: string[]; parts?: number; failed?: string; notice?: string; engine?: string; said?: string },
    ]
  >([
    [
      'a quick model fills the embed and is said',
      { model3d: { say: 'An engine.', title: 'Engine', model: { parts: [part('a'), part('b')] } } },
      false,
      { names: ['model3d'], parts: 2, said: 'An engine.' },
    ],
    [
      'an incomplete reply keeps the streamed parts with a note',
      { model3d: streamThen([part('a')], { say: null, model: null }) },
      false,
      { names: ['model3d'], parts: 1, failed: BUILD_INCOMPLETE },
    ],
    [
      'a reply without parts removes the embed and shows its say',
      { model3d: { say: 'That is too vague.', model: null } },
      false,
      { names: ['model3d'], notice: 'That is too vague.' },
    ],
    [
      'a failed call without parts removes the embed and shows the error',
      { model3d: new Error('Server busy.') },
      false,
      { names: ['model3d'], notice: 'Server busy.' },
    ],
    ['an empty reply gives the fallback text', { model3d: {} }, false, { names: ['model3d'], notice: BUILD_FAILED }],
    [
      'Blender on builds in Blender',
      { blender_design: { recipe, say: 'A plane.' }, blender_build: { glb: 'Z2xURg==' } },
      true,
      { names: ['blender_design', 'blender_build'], parts: 2, engine: 'blender', said: 'A plane.' },
    ],
    [
      'a Blender failure falls through to the quick 3D',
      { blender_design: { error: 'No key' }, model3d: { model: { parts: [part('a')] } } },
      true,
      { names: ['blender_design', 'model3d'], parts: 1, notice: "Blender couldn't build it (No key), so I used the quick 3D." },
    ],
    [
      'a build that gives no model falls through',
      { blender_design: { recipe }, blender_build: { parts: 2 }, model3d: { model: { parts: [part('a')] } } },
      true,
      {
        names: ['blender_design', 'blender_build', 'model3d'],
        parts: 1,
        notice: "Blender couldn't build it (The Blender model could not be opened.), so I used the quick 3D.",
      },
    ],
  ])('%s', async (_, replies, blenderOn, want) => {
    const host = new FakeHost(replies, blenderOn)
    await breakdown(host, { name: 'jet engine' })
    expect(host.names()).toEqual(want.names)
    const [embed] = host.embeds()
    if (want.parts === undefined) expect(embed).toBeUndefined()
    else {
      expect((embed.model as { parts: unknown[] }).parts).toHaveLength(want.parts)
      expect(embed.streaming).toBe(false)
      expect(embed.failed).toBe(want.failed)
      expect(embed.engine).toBe(want.engine)
      expect(embed.title).toBe('jet engine')
    }
    expect(host.notices).toEqual(want.notice ? [want.notice] : [])
    expect(host.said).toEqual(want.said ? [want.said] : [])
  })

  it('asks model3d by name, or by picture with the default question, tagged with the embed id', async () => {
    const host = new FakeHost({ model3d: { title: 'Kettle', model: { parts: [part('a')] } } }, true)
    await breakdown(host, { name: 'kettle' })
    await breakdown(host, { image: 'data:image/jpeg;base64,AA', q: '  ' })
    // Blender needs a name: the picture goes to the quick 3D even with Blender on.
    const quick = host.calls.filter(([n]) => n === 'model3d').map(([, a]) => a)
    const [, byPicture] = host.embeds()
    expect(host.names().filter((n) => n === 'blender_design')).toHaveLength(1)
    expect(quick.at(-1)).toEqual({ image: 'data:image/jpeg;base64,AA', q: AREA_QUESTION, req: byPicture.id })
    expect(byPicture.title).toBe('Kettle')
    expect(byPicture.req).toMatch(/^[A-Za-z0-9]{1,32}$/)
  })

  it('a result for an embed removed meanwhile changes nothing', async () => {
    const host = new FakeHost({
      model3d: (_: unknown, h: FakeHost) => {
        h.board = []
        return { model: { parts: [part('a')] } }
      },
    })
    await breakdown(host, { name: 'kettle' })
    expect(host.board).toEqual([])
    expect(host.notices).toEqual([])
  })
})

describe('create', () => {
  it.each<[string, Record<string, Reply>, boolean, { call: [string, Record<string, unknown>]; parts?: number; notice?: string }]>([
    [
      'the quick 3D designs with create',
      { model3d: { model: { parts: [part('a')] } } },
      false,
      { call: ['model3d', { name: 'a cosy treehouse café', q: '', create: true }], parts: 1 },
    ],
    [
      'a failed quick design says so',
      { model3d: {} },
      false,
      { call: ['model3d', { name: 'a cosy treehouse café', q: '', create: true }], notice: DESIGN_FAILED },
    ],
    [
      'Blender designs with create',
      { blender_design: { recipe }, blender_build: { glb: 'Z2xURg==' } },
      true,
      { call: ['blender_design', { name: 'a cosy treehouse café', create: true }], parts: 2 },
    ],
    [
      'a Blender design failure shows its error',
      { blender_design: { error: 'Out of designs today.' } },
      true,
      { call: ['blender_design', { name: 'a cosy treehouse café', create: true }], notice: 'Out of designs today.' },
    ],
  ])('%s', async (_, replies, blenderOn, want) => {
    const host = new FakeHost(replies, blenderOn)
    await createDesign(host, ' a cosy treehouse café ')
    const [name, args] = host.calls[0]
    expect([name, name === 'model3d' ? { ...args, req: undefined } : args]).toEqual([
      want.call[0],
      name === 'model3d' ? { ...want.call[1], req: undefined } : want.call[1],
    ])
    const [embed] = host.embeds()
    if (want.parts === undefined) expect(embed).toBeUndefined()
    else
      expect([(embed.model as { parts: unknown[] }).parts.length, embed.created, embed.title]).toEqual([
        want.parts,
        true,
        'a cosy treehouse café',
      ])
    expect(host.notices).toEqual(want.notice ? [want.notice] : [])
  })
})

describe('the quick model upgraded in Blender', () => {
  const quick = (extra: Partial<EmbedItem> = {}): EmbedItem => ({
    id: 'm1',
    kind: 'embed',
    type: 'model',
    x: 0,
    y: 0,
    w: 900,
    h: 660,
    title: 'Jet engine',
    model: { parts: [part('a')], steps: [] },
    ...extra,
  })

  it.each<[string, Partial<EmbedItem>, boolean, Record<string, Reply>, { calls: number; engine?: string; notices: string[] }]>([
    [
      'a quick model becomes the Blender model',
      {},
      true,
      { blender_design: { recipe }, blender_build: { glb: 'Z2xURg==' } },
      { calls: 2, engine: 'blender', notices: ['Building a better “Jet engine” in Blender…', UPGRADED] },
    ],
    [
      'a failure keeps the quick model',
      {},
      true,
      { blender_design: new Error('Server busy.') },
      {
        calls: 1,
        notices: ['Building a better “Jet engine” in Blender…', "Blender couldn't improve it (Server busy.). The quick 3D stays."],
      },
    ],
    ['Blender off leaves it', {}, false, {}, { calls: 0, notices: [] }],
    ['a model tried once is not tried again', { upgrading: true }, true, {}, { calls: 0, notices: [] }],
    ['a model with a .glb is left', { model: { glb: 'data:model/gltf-binary;base64,AA', parts: [] } }, true, {}, { calls: 0, notices: [] }],
  ])('%s', async (_, extra, blenderOn, replies, want) => {
    const host = new FakeHost(replies, blenderOn)
    host.board = [quick(extra)]
    await upgradeInBlender(host, 'm1')
    expect(host.calls).toHaveLength(want.calls)
    expect(host.embeds()[0].engine).toBe(want.engine)
    expect(host.notices).toEqual(want.notices)
  })

  it('a finished model scene from the assistant asks for the upgrade once', () => {
    const done: string[] = []
    let board: Item[] = []
    const host: ApplyHost = {
      items: () => board,
      change: (n) => {
        board = n
      },
      addEmbed: (e) => {
        board = [...board, e]
      },
      freeSpace: () => [0, 0],
      now: () => 0,
      say: () => {},
      notice: () => {},
      fly: () => {},
      modelTexts: {},
      episodeId: null,
      modelDone: (id) => done.push(id),
    }
    const scene = (final: boolean) =>
      ({ type: 'scene', canvas: 'model', scene: { title: 'Jet engine', req: 'm7', final, model: { parts: [part('a')] } } }) as never
    applyEvent(scene(false), host)
    expect(done).toEqual([])
    applyEvent(scene(true), host)
    expect(done).toEqual([board[0].id])
  })
})

describe('Save 3D file', () => {
  it.each([
    ['Jet engine', 'Jet engine.glb'],
    ['  a/b:c?  ', 'abc.glb'],
    ['Café — “no. 5”', 'Café  no 5.glb'],
    ['../../', 'model.glb'],
    ['x'.repeat(70), `${'x'.repeat(50)}.glb`],
  ])('the title %j gives the file %j', (title, name) => {
    expect(glbFileName(title)).toBe(name)
  })

  beforeAll(() => {
    // Node has Blob but not FileReader, which the exporter reads blobs with.
    ;(globalThis as Record<string, unknown>).FileReader ??= class {
      result: ArrayBuffer | null = null
      onloadend: (() => void) | null = null
      readAsArrayBuffer(blob: Blob) {
        void blob.arrayBuffer().then((b) => {
          this.result = b
          this.onloadend?.()
        })
      }
    }
  })

  function model(): { group: THREE.Group; outline: THREE.LineSegments } {
    const group = new THREE.Group()
    const mesh = new THREE.Mesh(new THREE.BoxGeometry(1, 1, 1), new THREE.MeshStandardMaterial({ color: '#40d4ff' }))
    mesh.name = 'wing'
    const hidden = new THREE.Mesh(new THREE.BoxGeometry(1, 1, 1), new THREE.MeshStandardMaterial())
    hidden.name = 'hidden'
    hidden.visible = false
    const outline = new THREE.LineSegments(new THREE.EdgesGeometry(mesh.geometry), new THREE.LineBasicMaterial())
    mesh.add(outline)
    group.add(mesh, hidden)
    return { group, outline }
  }

  it('writes a binary glTF of the visible parts, without the highlight outlines', async () => {
    const { group, outline } = model()
    const bytes = await glbBytes(group)
    const view = new DataView(bytes.buffer, bytes.byteOffset)
    expect(new TextDecoder().decode(bytes.subarray(0, 4))).toBe('glTF')
    const json = JSON.parse(new TextDecoder().decode(bytes.subarray(20, 20 + view.getUint32(12, true))))
    expect(json.nodes.filter((n: { mesh?: number }) => n.mesh !== undefined).map((n: { name?: string }) => n.name)).toEqual(['wing'])
    expect(json.meshes).toHaveLength(1)
    expect(json.meshes[0].primitives.every((p: { mode?: number }) => p.mode === undefined || p.mode === 4)).toBe(true)
    expect(outline.visible).toBe(true)
  })

  it.each<[string, boolean, Reply, string[]]>([
    ['saved', true, '/home/u/Documents/Mentovo/3D/Jet engine.glb', ['Saved to /home/u/Documents/Mentovo/3D/Jet engine.glb']],
    // A second model of the same title went beside the first: the notice says where.
    [
      'saved beside another',
      true,
      '/home/u/Documents/Mentovo/3D/Jet engine (2).glb',
      ['Saved to /home/u/Documents/Mentovo/3D/Jet engine (2).glb'],
    ],
    ['refused', true, new Error('That is too big to save.'), ['Could not save the model: That is too big to save.']],
    ['frozen', false, '', [WAKE_FIRST]],
  ])('a model %s tells the user', async (_, drawn, reply, notices) => {
    const host = new FakeHost({ save_export: reply })
    await saveModelFile('Jet engine', drawn ? model().group : null, host)
    expect(host.notices).toEqual(notices)
    if (!drawn) return expect(host.calls).toEqual([])
    const [[name, args]] = host.calls
    expect([name, args.name, args.folder, atob(String(args.data)).slice(0, 4)]).toEqual(['save_export', 'Jet engine.glb', '3D', 'glTF'])
    expect(host.statuses).toEqual(['Saving your 3D model…', ''])
  })
})
