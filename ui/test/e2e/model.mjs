// The part-model viewer on the board page, drawn with WebGL on the CPU.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { bridgeStub, fire, launch, serve, shotsDir, suite, until } from './harness.mjs'

const site = await serve(new URL('../../dist', import.meta.url).pathname)
const browser = await launch({ webgl: true })
const { test, run } = suite('model: ')
// Frames drawn on the CPU of a loaded machine can take a second each, and
// the model eases by at most a tenth of a second's worth a frame.
const SLOW = 90_000

// A gearbox: a housing, shafts and gears, laid out along x so the model
// grows in width as parts arrive.
const GEARBOX = [
  {
    id: 'housing',
    label: 'Housing',
    shape: 'rounded-box',
    size: [30, 16, 14],
    pos: [0, 8, 0],
    color: '#6d7a99',
    material: 'painted',
    explode: [0, 0, -22],
    info: 'Holds the shafts in line and keeps the oil in.',
  },
  {
    id: 'input',
    label: 'Input shaft',
    group: 'shafts',
    shape: 'cylinder',
    size: [2, 40, 2],
    pos: [-6, 10, 0],
    rot: [0, 0, 90],
    material: 'metal',
    explode: [0, 14, 0],
  },
  {
    id: 'pinion',
    label: 'Pinion',
    group: 'gears',
    shape: 'gear',
    size: [8, 3, 8],
    pos: [-6, 10, 0],
    rot: [90, 0, 0],
    teeth: 14,
    material: 'brushed-metal',
    explode: [0, 10, 8],
  },
  {
    id: 'wheel',
    label: 'Wheel gear',
    group: 'gears',
    shape: 'gear',
    size: [14, 3, 14],
    pos: [6, 10, 0],
    rot: [90, 0, 0],
    teeth: 28,
    material: 'brushed-metal',
    explode: [0, 10, 10],
  },
  {
    id: 'output',
    label: 'Output shaft',
    group: 'shafts',
    shape: 'cylinder',
    size: [2.4, 40, 2.4],
    pos: [6, 10, 0],
    rot: [0, 0, 90],
    material: 'metal',
    explode: [0, 18, 0],
  },
  {
    id: 'bearing',
    label: 'Bearing',
    group: 'bearings',
    shape: 'torus',
    size: [5, 1.4, 5],
    pos: [-16, 10, 0],
    rot: [0, 90, 0],
    material: 'chrome',
    explode: [-10, 0, 0],
    repeat: { count: 2, step: [32, 0, 0] },
  },
  {
    id: 'seal',
    label: 'Oil seal',
    shape: 'tube',
    size: [4, 1, 4],
    inner: 2.6,
    pos: [22, 10, 0],
    rot: [0, 0, 90],
    material: 'rubber',
    color: '#222222',
    explode: [14, 0, 0],
  },
  {
    id: 'bolts',
    label: 'Bolt',
    group: 'bolts',
    shape: 'cylinder',
    size: [1, 3, 1],
    pos: [12, 16.5, 0],
    material: 'metal',
    explode: [0, 10, 0],
    repeat: { count: 4, radial: true, axis: 'y', center: [0, 16.5, 0] },
  },
  { id: 'plug', label: 'Drain plug', shape: 'capsule', size: [1.6, 3, 1.6], pos: [40, 1, 0], material: 'gold', explode: [6, -2, 0] },
]
// A model file of two named nodes under one wrapper, each a small tetrahedron.
function glbDataUrl() {
  const corners = [
    [0, 0, 0],
    [1, 0, 0],
    [0, 1, 0],
    [0, 0, 1],
  ]
  const faces = [
    [0, 2, 1],
    [0, 1, 3],
    [0, 3, 2],
    [1, 2, 3],
  ]
  const positions = new Float32Array(faces.flat().flatMap((i) => corners[i]))
  const json = {
    asset: { version: '2.0' },
    scene: 0,
    scenes: [{ nodes: [0] }],
    nodes: [
      { name: 'Root', children: [1, 2] },
      { name: 'left_blade.001', mesh: 0, translation: [-2, 0, 0] },
      { name: 'gear-2', mesh: 0, translation: [2, 0, 0] },
    ],
    meshes: [{ primitives: [{ attributes: { POSITION: 0 } }] }],
    accessors: [{ bufferView: 0, componentType: 5126, count: 12, type: 'VEC3', min: [0, 0, 0], max: [1, 1, 1] }],
    bufferViews: [{ buffer: 0, byteOffset: 0, byteLength: positions.byteLength }],
    buffers: [{ byteLength: positions.byteLength }],
  }
  let text = JSON.stringify(json)
  while (text.length % 4) text += ' '
  const bin = Buffer.from(positions.buffer)
  const header = Buffer.alloc(12)
  const total = 12 + 8 + text.length + 8 + bin.length
  header.writeUInt32LE(0x46546c67, 0)
  header.writeUInt32LE(2, 4)
  header.writeUInt32LE(total, 8)
  const chunk = (data, type) => {
    const head = Buffer.alloc(8)
    head.writeUInt32LE(data.length, 0)
    head.writeUInt32LE(type, 4)
    return Buffer.concat([head, data])
  }
  const glb = Buffer.concat([header, chunk(Buffer.from(text), 0x4e4f534a), chunk(bin, 0x004e4942)])
  return 'data:model/gltf-binary;base64,' + glb.toString('base64')
}

const partText = (parts) => parts.map((p) => JSON.stringify(p)).join(',')

async function openBoard() {
  const page = await browser.context.newPage()
  const errors = []
  page.on('pageerror', (e) => errors.push(e.message))
  await page.setViewportSize({ width: 640, height: 480 })
  await page.addInitScript(bridgeStub, {
    replies: {
      get_config: { value: { speak: false, voice: '', server: 'https://api.mentovo.test' } },
      board_layout: { value: { size: 'm', docked: true } },
    },
    // The cheaper shadows: WebGL on the CPU draws each frame slowly.
    storage: { 'qev.3d': 'basic' },
  })
  await page.goto(`${site.url}/board.html`)
  await until(page, () => window.__calls.some((c) => c.name === 'board_ready'), null, 'board_ready', SLOW)
  page.errors = errors
  return page
}

// Where the camera looks from and at, once five frames in a row left it alone.
async function restingView(page) {
  let last = null
  let still = 0
  const end = Date.now() + SLOW
  while (Date.now() < end) {
    const now = await page.evaluate(() => {
      const v = document.querySelector('.mv-canvas').modelViewer
      const c = v.camera.position
      const t = v.controls.target
      return { frame: v.frames, distance: c.distanceTo(t), target: [t.x, t.y, t.z], moved: v.userMoved }
    })
    if (last && now.frame !== last.frame) {
      const same = Math.abs(now.distance - last.distance) < 1e-4 && now.target.every((x, k) => Math.abs(x - last.target[k]) < 1e-4)
      still = same ? still + 1 : 0
      if (still >= 5) return now
    }
    if (!last || now.frame !== last.frame) last = now
    await new Promise((r) => setTimeout(r, 30))
  }
  throw new Error('the camera never came to rest')
}

const canvasBox = (page) => page.locator('.mv-canvas').boundingBox()

test('a streamed model grows from 3 to 9 parts and keeps the camera the user moved', async () => {
  const page = await openBoard()
  const start = `{"say":"A gearbox.","title":"Gearbox","model":{"parts":[`
  // The fourth part arrives split across two pieces.
  const wheel = JSON.stringify(GEARBOX[3])
  await fire(
    page,
    { type: 'scene', canvas: 'model', scene: { title: 'gearbox', req: 'm3', model: { parts: [], steps: [] } }, topic: null },
    { type: 'model_delta', req: 'm3', text: start + partText(GEARBOX.slice(0, 3)) + ',' + wheel.slice(0, 20) },
  )
  await until(page, () => document.querySelector('.mv-canvas')?.modelViewer?.parts.length === 3, null, 'three parts drawn', SLOW)
  assert.equal((await page.textContent('.mv-note')).trim(), 'Building the 3D model… 3 parts so far')
  assert.equal((await page.textContent('.title')).trim(), 'Gearbox')

  // The user zooms in with the wheel.
  const box = await canvasBox(page)
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
  for (let i = 0; i < 4; i++) await page.mouse.wheel(0, -200)
  const moved = await restingView(page)
  assert.ok(moved.moved, 'the wheel marks the camera as moved')

  await fire(page, { type: 'model_delta', req: 'm3', text: wheel.slice(20) + ',' + partText(GEARBOX.slice(4, 8)) })
  await until(page, () => document.querySelector('.mv-canvas').modelViewer.parts.length === 8, null, 'eight parts drawn', SLOW)
  await fire(page, { type: 'model_delta', req: 'm3', text: ',' + JSON.stringify(GEARBOX[8]) + ']}}' })
  await until(page, () => document.querySelector('.mv-canvas').modelViewer.parts.length === 9, null, 'nine parts drawn', SLOW)
  assert.equal((await page.textContent('.mv-note')).trim(), 'Building the 3D model… 9 parts so far')
  const after = await restingView(page)
  assert.ok(Math.abs(after.distance - moved.distance) < 1e-3, `distance kept: ${moved.distance} → ${after.distance}`)
  after.target.forEach((x, k) => assert.ok(Math.abs(x - moved.target[k]) < 1e-3, 'target kept'))

  assert.deepEqual(page.errors, [])
  await page.close()
})

async function showFinished(page, steps = []) {
  await fire(page, {
    type: 'scene',
    canvas: 'model',
    scene: { title: 'Gearbox', req: 'm9', final: true, model: { parts: GEARBOX, steps } },
    topic: null,
  })
  await until(page, () => document.querySelector('.mv-canvas')?.modelViewer?.parts.length === 9, null, 'the model drawn', SLOW)
}

test('clicking a part opens its sheet; hiding it closes the sheet', async () => {
  const page = await openBoard()
  await showFinished(page)
  // The model flies together; then the housing fills the middle of the view.
  await until(page, () => document.querySelector('.mv-canvas').modelViewer.explode < 0.01, null, 'assembled', SLOW)
  const box = await canvasBox(page)
  const id = await page.evaluate(
    ([x, y]) => document.querySelector('.mv-canvas').modelViewer.pickAt(x, y),
    [box.width / 2, box.height * 0.55],
  )
  assert.ok(id, 'a part lies in the middle')
  await page.evaluate(() => document.querySelector('.mv-canvas').modelViewer.select(null))

  await page.mouse.click(box.x + box.width / 2, box.y + box.height * 0.55)
  await until(page, () => document.querySelector('.mv-sheet'), null, 'the sheet')
  const label = GEARBOX.find((p) => p.id === id).label
  assert.equal((await page.textContent('.mv-sheet h3')).trim(), label)
  assert.equal(await page.evaluate(() => document.querySelector('.mv-canvas').modelViewer.controls.autoRotate), false, 'the turning stops')
  await page.screenshot({ path: join(shotsDir(), 'model-selected.png') })

  await page.click('text=Hide this part')
  await until(page, () => !document.querySelector('.mv-sheet'), null, 'the sheet closed')
  assert.deepEqual(await page.evaluate(() => [...document.querySelector('.mv-canvas').modelViewer.hidden]), [id])
  assert.deepEqual(page.errors, [])
  await page.close()
})

test('pulled apart and cut open, with a step that closes the cut', async () => {
  const page = await openBoard()
  await showFinished(page)
  await page.click('text=Pulled apart')
  await until(page, () => Math.abs(document.querySelector('.mv-canvas').modelViewer.explode - 1) < 0.01, null, 'pulled apart', SLOW)
  await until(page, () => document.querySelectorAll('.n3l[style*="block"]').length >= 5, null, 'labels shown')
  await page.screenshot({ path: join(shotsDir(), 'model-exploded.png') })

  await page.click('text=Whole')
  await page.click('text=Cut open')
  const cut = await page.evaluate(() => document.querySelector('.mv-canvas').modelViewer.cut)
  assert.deepEqual(cut, { axis: 'x', at: 0.5 })
  await until(page, () => document.querySelector('.mv-canvas').modelViewer.explode < 0.01, null, 'whole again', SLOW)
  await page.screenshot({ path: join(shotsDir(), 'model-cut.png') })
  await page.click('text=Cut open')
  assert.equal(await page.evaluate(() => document.querySelector('.mv-canvas').modelViewer.cut), null)

  // A tour step can open and close the cut.
  await page.evaluate(() => document.querySelector('.mv-canvas').modelViewer.setCut({ axis: 'z', at: 0.3 }))
  await page.evaluate(() =>
    document.querySelector('.mv-canvas').modelViewer.play([{ say: '', focus: ['gears'], cut: null }], async () => undefined),
  )
  assert.equal(await page.evaluate(() => document.querySelector('.mv-canvas').modelViewer.cut), null)
  assert.deepEqual(page.errors, [])
  await page.close()
})

// Twenty small parts in three groups, spread along x.
const CRATE = Array.from({ length: 20 }, (_, i) => {
  const group = i < 12 ? 'bolts' : i < 16 ? 'gears' : 'shafts'
  return { id: `p${i}`, label: `${group} ${i}`, group, shape: 'box', size: [2, 2, 2], pos: [(i - 10) * 3, 2, 0], explode: [0, 4, 0] }
})
const shownLabels = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('.n3l')]
      .filter((l) => l.style.display === 'block')
      .map((l) => l.textContent.trim())
      .sort(),
  )

test('past 16 parts a group shares one label, and a focused part shows its own', async () => {
  const page = await openBoard()
  await fire(page, {
    type: 'scene',
    canvas: 'model',
    scene: { title: 'Crate', req: 'm11', final: true, model: { parts: CRATE, steps: [] } },
    topic: null,
  })
  await until(page, () => document.querySelector('.mv-canvas')?.modelViewer?.parts.length === 20, null, 'the model drawn', SLOW)
  await page.click('text=Pulled apart')
  await until(page, () => Math.abs(document.querySelector('.mv-canvas').modelViewer.explode - 1) < 0.01, null, 'pulled apart', SLOW)
  await until(
    page,
    () => [...document.querySelectorAll('.n3l')].filter((l) => l.style.display === 'block').length === 3,
    null,
    'one label per group',
    SLOW,
  )
  assert.deepEqual(await shownLabels(page), ['bolts', 'gears', 'shafts'])

  await page.evaluate(() => document.querySelector('.mv-canvas').modelViewer.setFocus(['p3', 'gears']))
  const focused = ['bolts 3', 'gears 12', 'gears 13', 'gears 14', 'gears 15']
  await until(
    page,
    (want) =>
      [...document.querySelectorAll('.n3l')]
        .filter((l) => l.style.display === 'block')
        .map((l) => l.textContent.trim())
        .sort()
        .join() === want,
    focused.join(),
    'own labels of the focused parts',
    SLOW,
  )
  assert.deepEqual(page.errors, [])
  await page.close()
})

test('a finished model tours its steps and a model file from another host is refused', async () => {
  const page = await openBoard()
  await showFinished(page, [{ say: 'The pinion drives the wheel.', focus: ['pinion', 'wheel'], explode: 0.5 }])
  await until(page, () => document.querySelector('.mv-caption')?.textContent.includes('pinion'), null, 'the step caption', SLOW)
  assert.deepEqual(await page.evaluate(() => [...document.querySelector('.mv-canvas').modelViewer.focus].sort()), ['pinion', 'wheel'])

  await fire(page, {
    type: 'scene',
    canvas: 'model',
    scene: { title: 'Elsewhere', req: 'm10', final: true, model: { glb: 'https://cdn.example.com/x.glb', parts: [{ id: 'a' }] } },
    topic: null,
  })
  await until(page, () => document.querySelector('.mv-note')?.textContent.includes('could not load'), null, 'the refusal note', SLOW)
  assert.equal((await page.textContent('.mv-note')).trim(), 'The 3D model file could not load. Check the internet and try again.')
  assert.deepEqual(page.errors, [])
  await page.close()
})

test('a model file becomes parts: labelled from its node names or the model, pulled apart outward', async () => {
  const page = await openBoard()
  await fire(page, {
    type: 'scene',
    canvas: 'model',
    scene: { title: 'Fan', model: { glb: glbDataUrl(), parts: [{ id: 'gear-2', label: 'Drive gear', info: 'Turns the blades.' }] } },
    topic: null,
  })
  await until(page, () => document.querySelector('.mv-canvas')?.modelViewer?.parts.length === 2, null, "the file's parts", SLOW)
  const read = () =>
    page.evaluate(() =>
      document.querySelector('.mv-canvas').modelViewer.parts.map((p) => [p.part.id, p.part.label, p.part.info, p.meshes[0].position.x]),
    )
  const before = await read()
  assert.deepEqual(
    before.map((p) => p.slice(0, 3)),
    [
      ['left_blade.001', 'Left blade', ''],
      ['gear-2', 'Drive gear', 'Turns the blades.'],
    ],
  )
  // The chip also stops the tour, whose first step would put the model back together.
  await page.click('text=Pulled apart')
  await until(page, () => Math.abs(document.querySelector('.mv-canvas').modelViewer.explode - 1) < 0.01, null, 'pulled apart', SLOW)
  const after = await read()
  assert.ok(after[0][3] < before[0][3] - 0.1, 'the left blade moves left')
  assert.ok(after[1][3] > before[1][3] + 0.1, 'the gear moves right')
  assert.deepEqual(page.errors, [])
  await page.close()
})

await run(async () => {
  await browser.close()
  site.close()
})
