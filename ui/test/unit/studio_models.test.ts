import * as THREE from 'three'
import { beforeAll, describe, expect, it } from 'vitest'
import { WAKE_FIRST, glbBytes, glbFileName, saveModelFile } from '../../studio/lib/export3d'
import type { EmbedItem, Item } from '../../studio/lib/items'

type Reply = unknown | ((args: Record<string, unknown>, host: FakeHost) => unknown)

// A studio stand-in: items, the notice line, what was said and called.
class FakeHost {
  board: Item[] = []
  notices: string[] = []
  statuses: string[] = []
  said: string[] = []
  calls: [string, Record<string, unknown>][] = []
  constructor(public replies: Record<string, Reply>, public blenderOn = false) {}
  items = () => this.board
  change = (next: Item[]) => { this.board = next }
  addEmbed = (e: EmbedItem) => { this.board = [...this.board, e] }
  freeSpace = (): [number, number] => [0, 0]
  status = (t: string) => { this.statuses.push(t) }
  notice = (t: string) => { this.notices.push(t) }
  say = (t: string) => { this.said.push(t) }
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
      readAsArrayBuffer(blob: Blob) { void blob.arrayBuffer().then((b) => { this.result = b; this.onloadend?.() }) }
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
