// The part-model viewer on the board page, drawn with WebGL on the CPU.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { bridgeStub, fire, launch, serve, shotsDir, suite, until } from './harness.mjs'

const site = await serve(new URL('../../dist', import.meta.url).pathname)
const browser = await launch({ webgl: true })
const { test, run } = suite('model: ')

// A gearbox: a housing, shafts and gears, laid out along x so the model
// grows in width as parts arrive.
const GEARBOX = [
  { id: 'housing', label: 'Housing', shape: 'rounded-box', size: [30, 16, 14], pos: [0, 8, 0], color: '#6d7a99', material: 'painted', explode: [0, 0, -22], info: 'Holds the shafts in line and keeps the oil in.' },
  { id: 'input', label: 'Input shaft', group: 'shafts', shape: 'cylinder', size: [2, 40, 2], pos: [-6, 10, 0], rot: [0, 0, 90], material: 'metal', explode: [0, 14, 0] },
  { id: 'pinion', label: 'Pinion', group: 'gears', shape: 'gear', size: [8, 3, 8], pos: [-6, 10, 0], rot: [90, 0, 0], teeth: 14, material: 'brushed-metal', explode: [0, 10, 8] },
  { id: 'wheel', label: 'Wheel gear', group: 'gears', shape: 'gear', size: [14, 3, 14], pos: [6, 10, 0], rot: [90, 0, 0], teeth: 28, material: 'brushed-metal', explode: [0, 10, 10] },
  { id: 'output', label: 'Output shaft', group: 'shafts', shape: 'cylinder', size: [2.4, 40, 2.4], pos: [6, 10, 0], rot: [0, 0, 90], material: 'metal', explode: [0, 18, 0] },
  { id: 'bearing', label: 'Bearing', group: 'bearings', shape: 'torus', size: [5, 1.4, 5], pos: [-16, 10, 0], rot: [0, 90, 0], material: 'chrome', explode: [-10, 0, 0], repeat: { count: 2, step: [32, 0, 0] } },
  { id: 'seal', label: 'Oil seal', shape: 'tube', size: [4, 1, 4], inner: 2.6, pos: [22, 10, 0], rot: [0, 0, 90], material: 'rubber', color: '#222222', explode: [14, 0, 0] },
  { id: 'bolts', label: 'Bolt', group: 'bolts', shape: 'cylinder', size: [1, 3, 1], pos: [12, 16.5, 0], material: 'metal', explode: [0, 10, 0], repeat: { count: 4, radial: true, axis: 'y', center: [0, 16.5, 0] } },
  { id: 'plug', label: 'Drain plug', shape: 'capsule', size: [1.6, 3, 1.6], pos: [40, 1, 0], material: 'gold', explode: [6, -2, 0] },
]
const partText = (parts) => parts.map((p) => JSON.stringify(p)).join(',')

async function openBoard() {
  const page = await browser.context.newPage()
  const errors = []
  page.on('pageerror', (e) => errors.push(e.message))
  await page.setViewportSize({ width: 800, height: 600 })
  await page.addInitScript(bridgeStub, {
    replies: { get_config: { value: { speak: false, voice: '', server: 'https://api.mentovo.test' } }, board_layout: { value: { size: 'm', docked: true } } },
    storage: {},
  })
  await page.goto(`${site.url}/board.html`)
  await until(page, () => window.__calls.some((c) => c.name === 'board_ready'), null, 'board_ready')
  page.errors = errors
  return page
}

// Where the camera looks from and at, once it has come to rest.
async function restingView(page) {
  let last = null
  for (let i = 0; i < 200; i++) {
    const now = await page.evaluate(() => {
      const v = document.querySelector('.mv-canvas').modelViewer
      const c = v.camera.position
      const t = v.controls.target
      return { distance: c.distanceTo(t), target: [t.x, t.y, t.z], moved: v.userMoved }
    })
    if (last && Math.abs(now.distance - last.distance) < 1e-4 && now.target.every((x, k) => Math.abs(x - last.target[k]) < 1e-4)) return now
    last = now
    await new Promise((r) => setTimeout(r, 50))
  }
  throw new Error('the camera never came to rest')
}

const canvasBox = (page) => page.locator('.mv-canvas').boundingBox()

test('a streamed model grows from 3 to 9 parts and keeps the camera the user moved', async () => {
  const page = await openBoard()
  const start = `{"say":"A gearbox.","title":"Gearbox","model":{"parts":[`
  // The fourth part arrives split across two pieces.
  const wheel = JSON.stringify(GEARBOX[3])
  await fire(page,
    { type: 'scene', canvas: 'model', scene: { title: 'gearbox', req: 'm3', model: { parts: [], steps: [] } }, topic: null },
    { type: 'model_delta', req: 'm3', text: start + partText(GEARBOX.slice(0, 3)) + ',' + wheel.slice(0, 20) },
  )
  await until(page, () => document.querySelector('.mv-canvas')?.modelViewer?.parts.length === 3, null, 'three parts drawn', 20000)
  assert.equal((await page.textContent('.mv-note')).trim(), 'Building the 3D model… 3 parts so far')
  assert.equal((await page.textContent('.title')).trim(), 'Gearbox')

  // The user zooms in with the wheel.
  const box = await canvasBox(page)
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
  for (let i = 0; i < 4; i++) await page.mouse.wheel(0, -200)
  const moved = await restingView(page)
  assert.ok(moved.moved, 'the wheel marks the camera as moved')

  await fire(page, { type: 'model_delta', req: 'm3', text: wheel.slice(20) + ',' + partText(GEARBOX.slice(4, 8)) })
  await until(page, () => document.querySelector('.mv-canvas').modelViewer.parts.length === 8, null, 'eight parts drawn', 20000)
  await fire(page, { type: 'model_delta', req: 'm3', text: ',' + JSON.stringify(GEARBOX[8]) + ']}}' })
  await until(page, () => document.querySelector('.mv-canvas').modelViewer.parts.length === 9, null, 'nine parts drawn', 20000)
  assert.equal((await page.textContent('.mv-note')).trim(), 'Building the 3D model… 9 parts so far')
  const after = await restingView(page)
  assert.ok(Math.abs(after.distance - moved.distance) < 1e-3, `distance kept: ${moved.distance} → ${after.distance}`)
  after.target.forEach((x, k) => assert.ok(Math.abs(x - moved.target[k]) < 1e-3, 'target kept'))

  assert.deepEqual(page.errors, [])
  await page.close()
})

async function showFinished(page, steps = []) {
  await fire(page, { type: 'scene', canvas: 'model', scene: { title: 'Gearbox', req: 'm9', final: true, model: { parts: GEARBOX, steps } }, topic: null })
  await until(page, () => document.querySelector('.mv-canvas')?.modelViewer?.parts.length === 9, null, 'the model drawn', 20000)
}

test('clicking a part opens its sheet; hiding it closes the sheet', async () => {
  const page = await openBoard()
  await showFinished(page)
  // The model flies together; then the housing fills the middle of the view.
  await until(page, () => document.querySelector('.mv-canvas').modelViewer.explode < 0.01, null, 'assembled', 20000)
  const box = await canvasBox(page)
  const id = await page.evaluate(([x, y]) => document.querySelector('.mv-canvas').modelViewer.pickAt(x, y), [box.width / 2, box.height * 0.55])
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
  await until(page, () => Math.abs(document.querySelector('.mv-canvas').modelViewer.explode - 1) < 0.01, null, 'pulled apart', 20000)
  await until(page, () => document.querySelectorAll('.n3l[style*="block"]').length >= 5, null, 'labels shown')
  await page.screenshot({ path: join(shotsDir(), 'model-exploded.png') })

  await page.click('text=Whole')
  await page.click('text=Cut open')
  const cut = await page.evaluate(() => document.querySelector('.mv-canvas').modelViewer.cut)
  assert.deepEqual(cut, { axis: 'x', at: 0.5 })
  await until(page, () => document.querySelector('.mv-canvas').modelViewer.explode < 0.01, null, 'whole again', 20000)
  await page.screenshot({ path: join(shotsDir(), 'model-cut.png') })
  await page.click('text=Cut open')
  assert.equal(await page.evaluate(() => document.querySelector('.mv-canvas').modelViewer.cut), null)

  // A tour step can open and close the cut.
  await page.evaluate(() => document.querySelector('.mv-canvas').modelViewer.setCut({ axis: 'z', at: 0.3 }))
  await page.evaluate(() => document.querySelector('.mv-canvas').modelViewer.play([{ say: '', focus: ['gears'], cut: null }], async () => undefined))
  assert.equal(await page.evaluate(() => document.querySelector('.mv-canvas').modelViewer.cut), null)
  assert.deepEqual(page.errors, [])
  await page.close()
})

test('a finished model tours its steps and a model file from another host is refused', async () => {
  const page = await openBoard()
  await showFinished(page, [{ say: 'The pinion drives the wheel.', focus: ['pinion', 'wheel'], explode: 0.5 }])
  await until(page, () => document.querySelector('.mv-caption')?.textContent.includes('pinion'), null, 'the step caption', 10000)
  assert.deepEqual(await page.evaluate(() => [...document.querySelector('.mv-canvas').modelViewer.focus].sort()), ['pinion', 'wheel'])

  await fire(page, { type: 'scene', canvas: 'model', scene: { title: 'Elsewhere', req: 'm10', final: true, model: { glb: 'https://cdn.example.com/x.glb', parts: [{ id: 'a' }] } }, topic: null })
  await until(page, () => document.querySelector('.mv-note')?.textContent.includes('could not load'), null, 'the refusal note', 10000)
  assert.equal((await page.textContent('.mv-note')).trim(), 'The 3D model file could not load. Check the internet and try again.')
  assert.deepEqual(page.errors, [])
  await page.close()
})

await run(async () => {
  await browser.close()
  site.close()
})
