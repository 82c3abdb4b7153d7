import * as THREE from 'three'
import { describe, expect, it } from 'vitest'
import { assetUrl, setAssetBase } from '../../shared/model/assets'
import { applyExplode, buildPartModel } from '../../shared/model/build'
import { partGeometry } from '../../shared/model/geometry'
import { glbNodeLabel, outwardOffset } from '../../shared/model/glb'
import { declutter } from '../../shared/model/labels'
import { presetMaterial } from '../../shared/model/materials'
import { PartialModelReader, cleanModelPart, cleanPartModel, glbOf, parsePartialModel } from '../../shared/model/partModel'

const part = (id: string, extra: object = {}) => ({ id, shape: 'box', ...extra })
const modelText = JSON.stringify({
  say: 'A "small" pump {with} braces',
  title: 'Pump',
  model: {
    parts: [
      part('a', { info: 'has } and { and ] inside' }),
      part('b', { label: 'say \\"}\\" twice' }),
      part('c'),
      part('l', { shape: 'lathe', profile: [[1, 1]] }),
      part('d'),
    ],
    steps: [{ say: 'x', focus: ['a'] }],
  },
})

describe('a model text read as it arrives', () => {
  it.each([1, 2, 3, 7, 40, modelText.length])('gives the same parts, title and say in pieces of %i characters', (size) => {
    const reader = new PartialModelReader()
    let last = reader.result()
    for (let at = 0; at < modelText.length; at += size) {
      last = reader.append(modelText.slice(at, at + size))
      // Never more parts than the whole text so far holds.
      expect(last.parts.length).toBe(parsePartialModel(reader.text).parts.length)
    }
    expect(last.parts.map((p) => p.id)).toEqual(['a', 'b', 'c', 'd'])
    expect(last.title).toBe('Pump')
    expect(last.say).toBe('A "small" pump {with} braces')
    expect(last).toEqual(parsePartialModel(modelText))
  })

  it('waits for a title whose value is still arriving, and skips a key that is not text', () => {
    const reader = new PartialModelReader()
    expect(reader.append('{"title": 5, "x": {"title":"Pu').title).toBe('')
    expect(reader.append('mp \\u00e9"').title).toBe('Pump é')
    expect(reader.append(',"title":"later"').title).toBe('Pump é')
  })

  it('keeps an unfinished last part back until it closes', () => {
    const reader = new PartialModelReader()
    expect(reader.append('{"parts":[{"id":"a"},{"id":"b","info":"}').parts.map((p) => p.id)).toEqual(['a'])
    expect(reader.append('"}').parts.map((p) => p.id)).toEqual(['a', 'b'])
    expect(reader.append(']} {"id":"after"}').parts).toHaveLength(2)
  })
})

describe('cleaning a part', () => {
  const bad = [Number.NaN, Number.POSITIVE_INFINITY, Number.NEGATIVE_INFINITY, 'x', null, {}]
  it.each(bad)('replaces %s by the default before clamping', (v) => {
    const p = cleanModelPart({ shape: 'spring', size: [v, v, v], pos: [v, 1, v], rot: [v, 0, 0], explode: [v, 0, 0], coils: v }, 0)!
    expect(p.size).toEqual([2, 2, 2])
    expect(p.pos).toEqual([0, 1, 0])
    expect(p.rot).toEqual([0, 0, 0])
    expect(p.explode).toEqual([0, 0, 0])
    expect(p.coils).toBe(8)
    const gear = cleanModelPart({ shape: 'gear', teeth: v }, 0)!
    expect(gear.teeth).toBe(16)
    const tube = cleanModelPart({ shape: 'tube', size: [3, 1, 1], inner: v }, 0)!
    expect(tube.inner).toBeCloseTo(2.4)
    expect(cleanModelPart({ repeat: { count: v, radial: true } }, 0)!.repeat).toBeUndefined()
  })

  it.each([
    ['size below the least', { size: [0, -1, 0.001] }, 'size', [0.02, 0.02, 0.02]],
    ['size past the most', { size: [1e9, 2000, 2001] }, 'size', [2000, 2000, 2000]],
    ['rotation', { rot: [-400, 720, 10] }, 'rot', [-360, 360, 10]],
    ['a short position', { pos: [5] }, 'pos', [5, 0, 0]],
    ['teeth rounded and clamped', { shape: 'gear', teeth: 3.4 }, 'teeth', 6],
    ['coils', { shape: 'spring', coils: 99 }, 'coils', 40],
    ['a row repeat', { repeat: { count: 60, step: [600, -600, 1] } }, 'repeat', { count: 48, step: [500, -500, 1] }],
    [
      'a ring about z with a centre',
      { repeat: { count: 3, radial: true, axis: 'z', center: [1, 2] } },
      'repeat',
      { count: 3, radial: true, axis: 'z', center: [1, 2, 0] },
    ],
    ['a material that is no preset', { material: 'unobtainium' }, 'material', 'plastic'],
    ['a preset beyond the common ones', { material: 'carbon' }, 'material', 'carbon'],
    [
      'a lathe wall',
      {
        shape: 'lathe',
        profile: [
          [-1, 0],
          [1, 2],
        ],
        thickness: 500,
      },
      'thickness',
      200,
    ],
    [
      'a lathe profile radius',
      {
        shape: 'lathe',
        profile: [
          [-1, 0],
          [1, 2],
        ],
      },
      'profile',
      [
        [0, 0],
        [1, 2],
      ],
    ],
  ])('%s', (_what, raw, key, expected) => {
    expect(cleanModelPart(raw, 3)?.[key]).toEqual(expected)
  })

  it.each([
    ['a lathe of one point', { shape: 'lathe', profile: [[1, 1]] }],
    [
      'an outline of two points',
      {
        shape: 'extrude',
        outline: [
          [0, 0],
          [1, 1],
        ],
      },
    ],
    ['a pipe of one point', { shape: 'pipe', path: [[0, 0, 0], 'x'] }],
    ['not an object', 'box'],
  ])('drops %s', (_what, raw) => {
    expect(cleanModelPart(raw, 0)).toBeUndefined()
  })
})

describe('where a model file may come from', () => {
  it.each([
    ['a data URL', 'data:model/gltf-binary;base64,Z2xURg==', true],
    ['a data URL of another type', 'data:text/html;base64,PGI+', false],
    ['a models path', 'models/engine/v8_block.glb', true],
    ['a gen path', 'gen/a1.glb', true],
    ['a path up and out', 'models/../secrets.glb', false],
    ['a path that ends up', 'gen/x/..', false],
    ['a path outside the model folders', 'config/x.glb', false],
    ['a secure address', 'https://cdn.example.com/m/x.glb', true],
    ['a secure address with a port', 'https://127.0.0.1:8443/models/x.glb', true],
    ['a secure address climbing up', 'https://cdn.example.com/m/../x.glb', false],
    ['an address with a login', 'https://user@cdn.example.com/x.glb', false],
    ['an address with a query', 'https://cdn.example.com/x.glb?a=1', false],
    ['plain http', 'http://cdn.example.com/x.glb', false],
    ['a local file', 'file:///etc/passwd.glb', false],
    ['not a glb', 'models/x.gltf', false],
  ])('%s', (_what, glb, kept) => {
    expect(glbOf(glb) === glb).toBe(kept)
    expect(cleanPartModel({ glb, parts: [{ id: 'a' }] })?.glb === glb).toBe(kept)
  })

  it('fetches only from the configured server', () => {
    setAssetBase('https://api.mentovo.test/')
    expect(assetUrl('models/x.glb')).toBe('https://api.mentovo.test/models/x.glb')
    expect(assetUrl('/gen/y.glb')).toBe('https://api.mentovo.test/gen/y.glb')
    expect(assetUrl('https://api.mentovo.test/gen/y.glb')).toBe('https://api.mentovo.test/gen/y.glb')
    expect(assetUrl('data:model/gltf-binary;base64,AA')).toBe('data:model/gltf-binary;base64,AA')
    for (const other of [
      'https://cdn.example.com/x.glb',
      'https://api.mentovo.test.evil.com/x.glb',
      'https://api.mentovo.test:444/x.glb',
      'http://api.mentovo.test/x.glb',
      'models/../x.glb',
      'javascript:alert(1)',
    ]) {
      expect(assetUrl(other)).toBeNull()
    }
  })

  it.each([
    ['http://example.com', 'https://a.test'],
    ['ftp://a.test', 'https://a.test'],
    ['http://127.0.0.1:8080/', 'http://127.0.0.1:8080'],
    ['http://127.0.0.1', 'http://127.0.0.1:8080'],
    ['https://b.test:9/api', 'https://b.test:9/api'],
    ['', ''],
  ])('a base of %s leaves %s', (given, kept) => {
    setAssetBase('https://a.test')
    setAssetBase('http://127.0.0.1:8080')
    if (kept === 'https://a.test') setAssetBase('https://a.test')
    setAssetBase(given)
    expect(assetUrl('models/x.glb')).toBe(`${kept}/models/x.glb`)
  })
})

const size = (g: THREE.BufferGeometry) => {
  g.computeBoundingBox()
  return g
    .boundingBox!.getSize(new THREE.Vector3())
    .toArray()
    .map((n) => Number(n.toFixed(4)))
}

describe('part shapes', () => {
  it.each([
    ['a zero size counts as missing', [0, 2, 2], [1, 2, 2]],
    ['a negative size is drawn thin', [-5, 2, 2], [0.001, 2, 2]],
    ['a missing size', undefined, [1, 1, 1]],
  ])('%s', (_what, s, expected) => {
    const box = size(partGeometry({ shape: 'box', size: s }))
    box.forEach((v, i) => expect(v).toBeCloseTo(expected[i], 3))
  })

  it.each([
    [[4, 1, 4], 1.5, 0.5],
    [[1, 1, 1], 0.01, 0.5],
    [[1, 3, 1], 0.01, 1.5],
    [[2, 0.001, 2], 0.9995, 0.005],
  ])('a torus of size %j has ring radius %f and tube radius %f', (s, ring, tube) => {
    const g = partGeometry({ shape: 'torus', size: s }) as THREE.TorusGeometry
    expect(g.parameters.radius).toBeCloseTo(ring)
    expect(g.parameters.tube).toBeCloseTo(tube)
  })

  it.each([
    ['cylinder', {}, [2, 3, 2]],
    ['cone', {}, [2, 3, 2]],
    ['sphere', {}, [2, 3, 4]],
    ['rounded-box', {}, [2, 3, 4]],
    ['wedge', {}, [2, 3, 4]],
    ['capsule', {}, [2, 3, 2]],
    ['tube', { inner: 1 }, [2, 3, 2]],
    // The bevel stands out of both faces.
    ['gear', { teeth: 12 }, [2, 3.36, 2]],
  ])('a %s fills its size', (shape, extra, expected) => {
    const box = size(partGeometry({ shape, size: [2, 3, 4], ...extra }))
    box.forEach((v, i) => expect(v).toBeCloseTo(expected[i], 1))
  })

  it('builds the outline shapes from their points and refuses too few', () => {
    expect(
      size(
        partGeometry({
          shape: 'extrude',
          size: [1, 1, 0.5],
          outline: [
            [0, 0],
            [2, 0],
            [0, 1],
          ],
        }),
      )[0],
    ).toBeGreaterThan(2)
    expect(
      size(
        partGeometry({
          shape: 'pipe',
          size: [0.2, 1, 1],
          path: [
            [0, 0, 0],
            [0, 3, 0],
          ],
        }),
      )[1],
    ).toBeCloseTo(3, 1)
    expect(
      size(
        partGeometry({
          shape: 'lathe',
          profile: [
            [1, 0],
            [1, 2],
          ],
          thickness: 0.2,
        }),
      ),
    ).toEqual([2, 2, 2])
    expect(size(partGeometry({ shape: 'spring', size: [2, 4, 0.2], coils: 5 }))[1]).toBeCloseTo(4.2, 1)
    expect(() => partGeometry({ shape: 'lathe', profile: [[1, 1]] })).toThrow()
    expect(() => partGeometry({ shape: 'extrude', outline: [] })).toThrow()
    expect(() => partGeometry({ shape: 'pipe', path: [[1, 1, 1]] })).toThrow()
  })
})

describe('building a described model', () => {
  it('rings six copies about the vertical axis at the part height, each pulled outward', () => {
    const { parts } = buildPartModel({
      parts: [{ id: 'blade', shape: 'box', pos: [2, 1, 0], explode: [1, 0, 0], repeat: { count: 6, radial: true, axis: 'y' } }],
    })
    const built = parts[0]
    expect(built.instanced).toBe(true)
    expect(built.base).toHaveLength(6)
    built.base.forEach((p, n) => {
      expect(p.y).toBeCloseTo(1)
      expect(Math.hypot(p.x, p.z)).toBeCloseTo(2)
      const e = built.explode[n]
      // Outward: the same way as the copy sits from the axis.
      expect(e.x * p.x + e.z * p.z).toBeCloseTo(2)
    })
    const angles = built.base.map((p) => Math.round((Math.atan2(p.z, p.x) * 180) / Math.PI + 360) % 360).sort((a, b) => a - b)
    expect(angles).toEqual([0, 60, 120, 180, 240, 300])
  })

  it('moves copies by their offsets and skips parts whose shape cannot be made', () => {
    const { group, parts } = buildPartModel({
      parts: [
        { id: 'a', shape: 'box', pos: [0, 1, 0], explode: [0, 2, 0] },
        { id: 'bad', shape: 'pipe', path: [] },
        { id: 'row', shape: 'box', pos: [0, 0, 0], repeat: { count: 3, step: [1, 0, 0] } },
      ],
    })
    expect(parts.map((p) => p.part.id)).toEqual(['a', 'row'])
    expect(group.children).toHaveLength(2)
    applyExplode(parts[0], 0.5)
    expect(parts[0].meshes[0].position.toArray()).toEqual([0, 2, 0])
    expect(parts[1].base.map((p) => p.x)).toEqual([0, 1, 2])
    expect(parts[0].meshes[0].userData.partId).toBe('a')
  })

  it('gives two like parts their own materials', () => {
    const { parts } = buildPartModel({ parts: [part('a', { material: 'metal' }), part('b', { material: 'metal' })] })
    expect(parts[0].materials[0]).not.toBe(parts[1].materials[0])
  })
})

describe('materials', () => {
  it.each([
    ['gold keeps its colour when the part has none', 'gold', '#a3abc2', '#d4a53c'],
    ['gold takes a colour the part gives', 'gold', '#ff0000', '#ff0000'],
    ['an unknown preset is plastic in the part colour', 'adamant', '#00ff00', '#00ff00'],
  ])('%s', (_what, preset, colour, expected) => {
    expect('#' + presetMaterial(preset, colour).color.getHexString()).toBe(expected)
  })

  it('marks see-through presets and lowers opacity on request', () => {
    const glass = presetMaterial('glass', '#ffffff')
    expect([glass.userData.clear, glass.transparent, glass.depthWrite, glass.transmission]).toEqual([true, true, false, 1])
    const faded = presetMaterial('metal', '#ffffff', THREE.FrontSide, 0.5)
    expect([faded.userData.clear, faded.transparent, faded.opacity]).toEqual([false, true, 0.5])
    const glow = presetMaterial('emissive', '#ff8800')
    expect(glow.emissive.getHexString()).toBe('ff8800')
    expect(glow.emissiveIntensity).toBe(1.8)
  })
})

describe('a model file’s nodes', () => {
  it.each([
    ['left_blade.001', 'Left blade'],
    ['gear-2', 'Gear'],
    ['Housing', 'Housing'],
    ['__', ''],
    ['rotor_hub.v2', 'Rotor hub v'],
  ])('%s is labelled %s', (name, label) => {
    expect(glbNodeLabel(name)).toBe(label)
  })

  it('sends parts near the middle further, and a centred part straight up', () => {
    const centre = new THREE.Vector3()
    expect(outwardOffset(centre, 2, new THREE.Vector3()).toArray()).toEqual([0, 1, 0])
    const near = outwardOffset(centre, 2, new THREE.Vector3(0.2, 0, 0))
    const far = outwardOffset(centre, 2, new THREE.Vector3(2, 0, 0))
    expect(near.x).toBeGreaterThan(far.x)
    expect(far.length()).toBeCloseTo(0.7)
  })
})

describe('label layout', () => {
  it('stacks labels that would cover each other and keeps pills inside the view', () => {
    const places = declutter(
      [
        { x: 100, y: 200, width: 80 },
        { x: 110, y: 205, width: 80 },
        { x: 5, y: 300, width: 60 },
      ],
      400,
      400,
    )
    expect(places[0].dy).toBe(0)
    expect(places[1].dy).not.toBe(0)
    expect(5 + places[2].dx - 30).toBeGreaterThanOrEqual(4)
  })
})
