// The hand-control window in Chromium with a scripted tracker in place of the
// camera: gestures give exactly the expected mouse calls, in order, one at a
// time, with the window's buttons and texts.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { bridgeStub, launch, serve, shotsDir, suite, until } from './harness.mjs'

const T0 = new Date('2026-12-17T09:00:00').getTime()
const site = await serve(new URL('../../dist', import.meta.url).pathname)
const browser = await launch()
const { test, run } = suite('handmouse: ')

// The stand-in tracker: start resolves or fails as told, frames come from
// the test. hand_mouse calls can be held open like a slow program.
function trackerStub(cfg) {
  window.__trackers = []
  window.__hmTracker = (opts) => {
    const t = {
      opts,
      video: null,
      stopped: false,
      start: () => (cfg.fail ? Promise.reject(Object.assign(new Error(cfg.fail.message), { name: cfg.fail.name })) : Promise.resolve()),
      stop: () => (t.stopped = true),
    }
    window.__trackers.push(t)
    return t
  }
  window.__frame = (frame) => window.__trackers.at(-1).opts.onFrame(frame)
  window.__held = []
  window.__holding = false
  const invoke = window.__mentovo.invoke
  window.__mentovo.invoke = (name, args) => {
    const reply = invoke(name, args)
    if (name !== 'hand_mouse' || !window.__holding) return reply
    return new Promise((ok) => window.__held.push(() => ok(false)))
  }
  window.__release = () => window.__held.splice(0).forEach((ok) => ok())
}

async function openHand({ storage = { 'qev.handguide.desktop': '1', 'qev.handscheme': 'classic' }, fail = null } = {}) {
  const page = await browser.context.newPage()
  page.on('pageerror', (e) => console.error('page error:', e.message))
  await page.setViewportSize({ width: 250, height: 236 })
  await page.addInitScript(bridgeStub, {
    replies: { get_config: { value: { server: 'http://127.0.0.1:9' } }, keyboard_toggle: { value: true } },
    storage,
  })
  await page.addInitScript(trackerStub, { fail })
  // The page's clock moves only when the test moves it, so gaps such as the
  // 16 ms after a drag do not depend on how busy the machine is.
  await page.clock.install({ time: T0 })
  await page.clock.pauseAt(T0 + 1000)
  await page.goto(`${site.url}/handmouse.html`)
  await until(page, () => window.__hm && window.__trackers?.length === 1, null, 'the tracker')
  return page
}

const mouse = (page) => page.evaluate(() => window.__calls.filter((c) => c.name === 'hand_mouse').map((c) => c.args))
const status = (page) => page.evaluate(() => document.querySelector('.status span').textContent)
// Each gesture after the page's clock moved on by `ms`.
async function gesture(page, ms, ...events) {
  await page.clock.runFor(ms)
  await page.evaluate((evs) => evs.forEach((e) => window.__hm.onEvent(e)), events)
}

// A pointing hand for the preview, in camera fractions.
const FINGER = [
  [0.5, 0.8],
  [0.42, 0.74],
  [0.38, 0.7],
  [0.42, 0.68],
  [0.47, 0.68],
  [0.44, 0.6],
  [0.44, 0.54],
  [0.44, 0.5],
  [0.44, 0.47],
  [0.5, 0.6],
  [0.5, 0.55],
  [0.5, 0.58],
  [0.5, 0.61],
  [0.56, 0.6],
  [0.56, 0.55],
  [0.56, 0.58],
  [0.56, 0.61],
  [0.62, 0.62],
  [0.62, 0.57],
  [0.62, 0.6],
  [0.62, 0.63],
]
const pointingHand = { point: true, two: false, pinch: false, lm: FINGER.map(([x, y]) => ({ x, y })) }

test('scripted gestures give exactly the expected hand_mouse calls', async () => {
  const page = await openHand()
  await until(page, () => document.querySelector('.status span').textContent.startsWith('Pinch = click'), null, 'the hint')
  const base = (await mouse(page)).length
  // A slow program: five points while the first call is out leave one waiting move.
  await page.evaluate(() => (window.__holding = true))
  for (let i = 0; i < 5; i++) await gesture(page, 20, { type: 'point', x: 0.1 + i * 0.1, y: 0.5, hold: 0 })
  await page.evaluate(() => (window.__holding = false))
  await page.evaluate(() => window.__release())
  await until(page, () => window.__calls.filter((c) => c.name === 'hand_mouse').length >= 3, null, 'the waiting move')
  // A pinch held still 330 ms presses where it began; a tap right after the drag clicks nothing.
  await gesture(page, 20, { type: 'grabstart', x: 0.4, y: 0.4 })
  await gesture(page, 330, { type: 'grab', x: 0.42, y: 0.41, dx: 0.02, dy: 0.01 })
  await gesture(page, 20, { type: 'grabend', x: 0.42, y: 0.41 })
  await gesture(page, 10, { type: 'tap', x: 0.42, y: 0.41 })
  // Slow scrolling: a notch on every third step.
  await gesture(page, 100, { type: 'scrollstart', x: 0.5, y: 0.5 })
  for (let i = 0; i < 3; i++) await gesture(page, 20, { type: 'scroll', dx: 0, dy: -0.01, x: 0.5, y: 0.5 })
  await gesture(page, 100, { type: 'swipe', dir: 'up', x: 0.5, y: 0.5 })
  assert.equal(await status(page), 'Scroll down')
  await until(page, (n) => window.__calls.filter((c) => c.name === 'hand_mouse').length >= n, base + 10, 'the calls')
  const sent = (await mouse(page)).slice(base)
  assert.deepEqual(sent, [
    { act: 'move', x: 0.1, y: 0.5, ev: { type: 'point', x: 0.1, y: 0.5, hold: 0 } },
    { act: 'move', x: 0.5, y: 0.5, ev: { type: 'point', x: 0.5, y: 0.5, hold: 0 } },
    { act: 'move', x: 0.4, y: 0.4, ev: { type: 'grabstart', x: 0.4, y: 0.4 } },
    { act: 'down', x: 0.4, y: 0.4, ev: { type: 'grab', x: 0.42, y: 0.41, dx: 0.02, dy: 0.01 } },
    { act: 'up', x: 0.42, y: 0.41, ev: { type: 'grabend', x: 0.42, y: 0.41 } },
    { act: 'none', x: 0.5, y: 0.5, ev: { type: 'scrollstart', x: 0.5, y: 0.5 } },
    { act: 'none', x: 0.5, y: 0.5, ev: { type: 'scroll', x: 0.5, y: 0.5, dx: 0, dy: -0.01 } },
    { act: 'none', x: 0.5, y: 0.5, ev: { type: 'scroll', x: 0.5, y: 0.5, dx: 0, dy: -0.01 } },
    { act: 'scroll', x: 0.5, y: 0.5, n: 1, ev: { type: 'scroll', x: 0.5, y: 0.5, dx: 0, dy: -0.01 } },
    { act: 'scroll', x: 0.5, y: 0.5, n: 5, ev: { type: 'swipe', x: 0.5, y: 0.5, dir: 'up' } },
  ])
  await page.close()
})

test('pausing during a drag lets go and resets; paused, gestures do nothing until the button resumes', async () => {
  const page = await openHand()
  await gesture(page, 20, { type: 'grabstart', x: 0.3, y: 0.3 })
  await gesture(page, 400, { type: 'grab', x: 0.3, y: 0.3 })
  const base = (await mouse(page)).length
  await page.click('button[aria-label="Pause"]')
  await gesture(page, 20, { type: 'select', x: 0.2, y: 0.2 }, { type: 'stop' })
  await until(page, () => window.__calls.filter((c) => c.name === 'hand_mouse').length >= 2, null, 'the release')
  assert.deepEqual((await mouse(page)).slice(base - 2), [
    { act: 'move', x: 0.3, y: 0.3, ev: { type: 'grabstart', x: 0.3, y: 0.3 } },
    { act: 'down', x: 0.3, y: 0.3, ev: { type: 'grab', x: 0.3, y: 0.3 } },
    { act: 'up', ev: { type: 'grabend' } },
    { act: 'reset', ev: null },
  ])
  assert.equal(await page.locator('.paused-note').textContent(), 'Paused · make a fist to resume')
  assert.equal((await page.evaluate(() => window.__calls.filter((c) => c.name === '__emit'))).length, 0)
  await page.click('button[aria-label="Resume"]')
  assert.equal(await page.evaluate(() => window.__hm.paused), false)
  await page.close()
})

test('the window shows the tracked hand and the hold ring, then its guide', async () => {
  const page = await openHand()
  await page.evaluate((h) => window.__frame({ hands: [h], events: [{ type: 'point', x: 0.5, y: 0.5, hold: 0.6 }] }), pointingHand)
  await until(page, () => document.querySelector('.ring'), null, 'the hold ring')
  await page.screenshot({ path: join(shotsDir(), 'handmouse.png') })
  await page.click('button[aria-label="How to use your hands"]')
  assert.equal(await page.locator('.hand-guide h2').textContent(), 'Control your computer with your hands')
  assert.equal(await page.locator('.hand-guide .card').count(), 12)
  assert.equal(await page.locator('.camera').isVisible(), false)
  await page.screenshot({ path: join(shotsDir(), 'handmouse-guide.png') })
  await page.setViewportSize({ width: 720, height: 900 })
  await page.screenshot({ path: join(shotsDir(), 'handmouse-guide-full.png'), fullPage: true })
  await page.close()
})

test('the first opening shows the guide once', async () => {
  const page = await openHand({ storage: {} })
  assert.equal(await page.evaluate(() => localStorage.getItem('qev.handguide.desktop')), '1')
  assert.equal(await page.locator('.hand-guide .card').count(), 6)
  await page.reload()
  await until(page, () => window.__hm, null, 'the page again')
  assert.equal(await page.locator('.hand-guide').count(), 0)
  await page.close()
})

test('a camera that cannot start says why and tries again', async () => {
  const page = await openHand({ fail: { name: 'NotReadableError', message: 'Could not start video source' } })
  await until(page, () => document.querySelector('.status.error'), null, 'the error')
  assert.equal(await status(page), 'Another app is using the camera. Close it and try again.')
  await page.screenshot({ path: join(shotsDir(), 'handmouse-error.png') })
  await page.click('.retry')
  await until(page, () => window.__trackers.length === 2 && window.__trackers[0].stopped, null, 'a new tracker')
  await page.close()
})

test('talk, thumbs, stop and the phone button reach the other windows', async () => {
  const page = await openHand()
  await gesture(page, 20, { type: 'talkstart' }, { type: 'approve' }, { type: 'stop' }, { type: 'talkend' })
  await page.click('button[aria-label="Switch to the phone remote"]')
  const emitted = await page.evaluate(() => window.__calls.filter((c) => c.name === '__emit').map((c) => c.args.payload))
  assert.deepEqual(emitted, [
    { type: 'ptt', down: true, source: 'hand' },
    { type: 'handconfirm', ok: true },
    { type: 'handstop' },
    { type: 'ptt', down: false, source: 'hand' },
    { type: 'remote_switch' },
  ])
  await page.close()
})

test('the keyboard button toggles the keyboard; closing waits for the queue, then turns hand control off', async () => {
  const page = await openHand()
  await page.click('button[aria-label="Keyboard"]')
  await until(page, () => document.querySelector('button.lit[aria-label="Close the keyboard"]'), null, 'the lit keyboard button')
  assert.equal(await status(page), 'Keyboard on · hold still on a key to type')
  await page.evaluate(() => (window.__holding = true))
  await gesture(page, 20, { type: 'select', x: 0.2, y: 0.2 })
  await page.click('button[aria-label="Turn off hand control"]')
  await page.clock.runFor(50)
  const names = () => page.evaluate(() => window.__calls.map((c) => c.name).filter((n) => n === 'hand_mouse' || n === 'hand_control'))
  assert.equal((await names()).includes('hand_control'), false)
  await page.evaluate(() => {
    window.__holding = false
    window.__release()
  })
  await until(page, () => window.__calls.some((c) => c.name === 'hand_control'), null, 'hand_control off')
  assert.deepEqual((await page.evaluate(() => window.__calls.filter((c) => c.name === 'hand_control')))[0].args, { on: false })
  assert.deepEqual((await names()).slice(-3), ['hand_mouse', 'hand_mouse', 'hand_control'])
  assert.equal(await page.evaluate(() => window.__trackers[0].stopped), true)
  await page.close()
})

test('a scheme change in another window restarts the tracker with it', async () => {
  const page = await openHand()
  const other = await browser.context.newPage()
  await other.goto(`${site.url}/board.html`)
  await other.evaluate(() => localStorage.setItem('qev.handscheme', 'simple'))
  await until(page, () => window.__trackers.length === 2, null, 'the restart')
  assert.equal(await page.evaluate(() => window.__trackers[1].opts.scheme), 'simple')
  assert.equal(await page.evaluate(() => window.__trackers[0].stopped), true)
  await other.close()
  await page.close()
})

await run(async () => {
  await browser.close()
  site.close()
})
