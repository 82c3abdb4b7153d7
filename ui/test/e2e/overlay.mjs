import assert from 'node:assert/strict'
import { join } from 'node:path'
import { bridgeStub, launch, serve, shotsDir, suite, until } from './harness.mjs'

const T0 = new Date('2026-03-10T09:00:00').getTime()
const FIRST = { query: '?x=0&y=0&s=1', viewport: { width: 1920, height: 1080 } }
const SECOND = { query: '?x=1920&y=0&s=1.25', viewport: { width: 1536, height: 864 } }

const site = await serve(new URL('../../dist', import.meta.url).pathname)
const browser = await launch()
const { test, run } = suite('overlay: ')

// The program also sends "cursor", which the shared stub does not fire.
function cursorHook() {
  const host = window.__mentovo
  const on = host.on.bind(host)
  host.on = (handler) => {
    window.__push = handler
    on(handler)
  }
}

async function openOverlay(monitor, replies = {}) {
  const page = await browser.context.newPage()
  page.on('pageerror', (e) => console.error('page error:', e.message))
  await page.setViewportSize(monitor.viewport)
  await page.addInitScript(bridgeStub, { replies, storage: {} })
  await page.addInitScript(cursorHook)
  await page.clock.install({ time: T0 })
  await page.clock.pauseAt(T0 + 1000)
  await page.goto(`${site.url}/overlay.html${monitor.query}`)
  await page.clock.runFor(100)
  await until(page, () => window.__calls.some((c) => c.name === 'overlay_ready'), null, 'overlay_ready')
  return page
}

const calls = (page, name) => page.evaluate((n) => window.__calls.filter((c) => c.name === n).map((c) => c.args), name)
const fire = (page, ...events) => page.evaluate((evs) => evs.forEach((e) => window.__fire(e)), events)
const cursor = (page, x, y) => page.evaluate(([a, b]) => window.__push('cursor', [a, b]), [x, y])
const box = (page, sel) =>
  page.evaluate((s) => {
    const r = document.querySelector(s)?.getBoundingClientRect()
    return r ? { x: r.x, y: r.y, w: r.width, h: r.height } : null
  }, sel)

async function stroke(page, points) {
  await page.mouse.move(...points[0])
  await page.mouse.down()
  for (const p of points.slice(1)) await page.mouse.move(...p)
  await page.mouse.up()
}

test('a point on the second monitor is drawn only there, ring and label included', async () => {
  const one = await openOverlay(FIRST)
  const two = await openOverlay(SECOND)
  assert.deepEqual(await calls(one, 'overlay_ready'), [{}])
  for (const page of [one, two]) await cursor(page, 500, 500)
  const point = { type: 'point', rect: { x: 2045, y: 125, w: 200, h: 80 }, how: 'uia', label: 'Save' }
  for (const page of [one, two]) await fire(page, point)
  for (const page of [one, two]) await page.clock.runFor(400)

  assert.equal(await one.locator('.lock').count(), 0)
  assert.equal(await one.locator('.bubble').count(), 0)
  assert.deepEqual(await box(one, '.buddy'), { x: 504, y: 502, w: 32, h: 32 }, 'the first mascot stays by the pointer')

  assert.deepEqual(await box(two, '.lock'), { x: 95, y: 95, w: 170, h: 74 })
  assert.equal(await two.textContent('.bubble'), 'Save')
  const ring = await two.evaluate(() => {
    const s = getComputedStyle(document.querySelector('.lock'))
    return [s.borderTopColor, s.borderTopWidth, s.borderTopStyle]
  })
  assert.deepEqual(ring, ['rgb(77, 184, 255)', '4px', 'solid'])
  // Beside the ring, clear of its corner marks (13 px past the box), not on the control.
  assert.deepEqual(await box(two, '.buddy'), { x: 276, y: 145, w: 32, h: 32 }, 'the mascot stands beside the ring')
  await two.screenshot({ path: join(shotsDir(), 'overlay-point.png') })

  await fire(two, { type: 'point', rect: null })
  await two.clock.runFor(400)
  assert.equal(await two.locator('.lock').count(), 0)
  await one.close()
  await two.close()
})

test('a pen stroke on the second monitor reports its region in physical pixels', async () => {
  const page = await openOverlay(SECOND)
  await fire(page, { type: 'pen', on: true })
  await cursor(page, 2600, 700)
  await until(page, () => document.querySelector('.pen-tools'), null, 'pen tools')
  await stroke(page, [
    [100, 100],
    [110, 110],
    [125, 120],
    [140, 135],
    [160, 150],
    [180, 170],
    [200, 180],
  ])
  assert.deepEqual(await calls(page, 'pen_region'), [{ x: 2045, y: 125, w: 125, h: 100 }])
  assert.equal(await page.locator('path.stroke').count(), 1)

  await stroke(page, [
    [300, 300],
    [310, 300],
    [320, 300],
    [330, 300],
    [340, 300],
    [350, 300],
  ])
  assert.equal((await calls(page, 'pen_region')).length, 1, 'six points are drawn but not reported')
  assert.equal(await page.locator('path.stroke').count(), 2)

  await page.click('button[title="Laser (fades)"]')
  await stroke(page, [
    [400, 400],
    [420, 400],
    [440, 400],
    [460, 400],
    [480, 400],
    [500, 400],
    [520, 400],
    [540, 400],
  ])
  assert.equal((await calls(page, 'pen_region')).length, 1, 'the laser is never reported')
  assert.equal(await page.getAttribute('path.stroke >> nth=2', 'stroke'), '#ff3b5c')
  await page.clock.runFor(1450)
  assert.equal(await page.locator('path.stroke').count(), 2, 'the laser stroke is gone 1.4 s after it ends')

  await page.click('button:has-text("Undo")')
  assert.equal(await page.locator('path.stroke').count(), 1)
  await page.click('button[title="Done (Esc)"]')
  assert.deepEqual(await calls(page, 'pen'), [{ on: false }])
  await fire(page, { type: 'pen', on: false })
  assert.equal(await page.locator('path.stroke').count(), 0)
  assert.equal(await page.locator('.pen-tools').count(), 0)
  await page.close()
})

test('without pen mode the page lets every input through', async () => {
  const page = await openOverlay(FIRST)
  await cursor(page, 100, 100)
  const events = await page.evaluate(() => getComputedStyle(document.querySelector('svg.pen-layer')).pointerEvents)
  assert.equal(events, 'none')
  await stroke(page, [
    [100, 100],
    [110, 110],
    [120, 120],
    [130, 130],
    [140, 140],
    [150, 150],
    [160, 160],
    [170, 170],
  ])
  assert.equal(await page.locator('path.stroke').count(), 0)
  await page.close()
})

test('the agent banner, and a mascot stopped from another window', async () => {
  const one = await openOverlay(FIRST)
  const two = await openOverlay(SECOND)
  await cursor(one, 300, 300)
  await fire(one, { type: 'agent', state: 'start', say: 'Opening the Files app', goal: 'Rename the report' })
  assert.equal(await one.textContent('.agent-text'), 'Mentovo is working: Opening the Files app')
  assert.match(await one.textContent('.agent-banner'), /Esc to stop$/)
  await fire(one, { type: 'agent', state: 'end' })
  assert.equal(await one.locator('.agent-banner').count(), 0)

  assert.equal(await one.locator('.avatar.still').count(), 0)
  await two.evaluate(() => localStorage.setItem('qev.avatar', 'off'))
  await until(one, () => document.querySelector('.avatar.still'), null, 'a still mascot')
  await one.close()
  await two.close()
})

test('where the program draws the mascot, the page reports where it stands and draws none itself', async () => {
  const page = await openOverlay(SECOND, { companion: { value: { drawn: true } } })
  await until(page, () => window.__calls.some((c) => c.name === 'companion'), null, 'the first companion call')
  await cursor(page, 2545, 625)
  await page.clock.runFor(400)
  assert.equal(await page.locator('.buddy').count(), 0)
  const places = await calls(page, 'companion')
  assert.deepEqual(places[0], { shown: false })
  // Beside the pointer, in physical pixels of the whole screen.
  assert.deepEqual(places.at(-1), { shown: true, x: 2570, y: 648, size: 40, mood: 'idle', mouth: -1, still: false })
  await fire(page, { type: 'mood', mood: 'thinking' })
  await page.clock.runFor(100)
  assert.equal((await calls(page, 'companion')).at(-1).mood, 'thinking')
  await cursor(page, 100, 100)
  await page.clock.runFor(100)
  assert.deepEqual((await calls(page, 'companion')).at(-1), { shown: false }, 'away with the pointer on the other monitor')
  await page.close()
})

test('a screen scene shows on the monitor of its screenshot and leaves 9 s after it ends', async () => {
  const one = await openOverlay(FIRST)
  const two = await openOverlay(SECOND)
  const scene = {
    canvas: 'screen',
    title: 'Save',
    steps: [
      {
        say: 'Here.',
        shapes: [
          { t: 'box', x: 0, y: 0, w: 400, h: 200, text: 'Save' },
          { t: 'arrow', x: 0, y: 300, x2: 200, y2: 300 },
        ],
      },
    ],
  }
  const ev = { type: 'scene', canvas: 'screen', scene, map: { ox: 1920 + 125, oy: 125, scale: 2 }, topic: null }
  for (const page of [one, two]) await fire(page, ev)
  assert.equal(await one.locator('svg.scene').count(), 0)
  await two.clock.runFor(500)
  assert.deepEqual(await box(two, 'svg.scene rect'), { x: 100, y: 100, w: 160, h: 80 })
  assert.deepEqual(await two.evaluate(() => window.__spoken), ['Here.'])
  await two.clock.runFor(2300 + 8000)
  assert.equal(await two.locator('svg.scene').count(), 1)
  await two.clock.runFor(600)
  assert.equal(await two.locator('svg.scene').count(), 0)

  await fire(two, ev)
  await fire(two, { type: 'scene', canvas: 'board', scene, map: null })
  assert.equal(await two.locator('svg.scene').count(), 0, 'another scene removes it')
  await one.close()
  await two.close()
})

test('laser points and the circle flash', async () => {
  const page = await openOverlay(SECOND)
  for (let i = 0; i < 5; i++) await fire(page, { type: 'laser', x: 2045 + i * 25, y: 250 })
  assert.equal(await page.getAttribute('polyline.laser-trail', 'points'), '100,200 120,200 140,200 160,200 180,200')
  await page.clock.runFor(750)
  assert.equal(await page.locator('polyline.laser-trail').count(), 0)
  await fire(page, { type: 'handcircle', rect: { x: 2045, y: 125, w: 250, h: 250 } })
  const circle = await page.evaluate(() => ['left', 'top', 'width', 'height'].map((k) => document.querySelector('.circle').style[k]))
  assert.deepEqual(circle, ['100px', '100px', '200px', '200px'])
  await page.clock.runFor(2250)
  assert.equal(await page.locator('.circle').count(), 0)
  await page.close()
})

await run(async () => {
  await browser.close()
  site.close()
})
