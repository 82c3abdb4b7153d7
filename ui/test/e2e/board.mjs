import assert from 'node:assert/strict'
import { join } from 'node:path'
import { bridgeStub, launch, serve, shotsDir, suite, until } from './harness.mjs'

const T0 = new Date('2026-03-10T09:00:00').getTime()
const site = await serve(new URL('../../dist', import.meta.url).pathname)
const browser = await launch()
const { test, run } = suite('board: ')

const LINE = {
  canvas: 'board',
  title: 'A straight line',
  steps: [
    {
      say: 'Two points.',
      shapes: [
        { t: 'dot', x: 200, y: 400, c: 'amber' },
        { t: 'dot', x: 800, y: 150, c: 'amber' },
      ],
    },
    { say: 'One line joins them.', shapes: [{ t: 'line', x: 200, y: 400, x2: 800, y2: 150, c: 'cyan' }] },
    { say: 'Its slope is rise over run.', shapes: [{ t: 'box', x: 380, y: 420, w: 240, h: 80, text: 'slope = rise / run', c: 'violet' }] },
  ],
}
const sceneEvent = (scene, topic = null) => ({ type: 'scene', canvas: 'board', scene, map: null, topic })

async function openBoard(replies = {}, size = { width: 600, height: 400 }, on = browser, storage = {}) {
  const page = await on.context.newPage()
  page.on('pageerror', (e) => console.error('page error:', e.message))
  await page.setViewportSize(size)
  await page.addInitScript(bridgeStub, {
    replies: { get_config: { value: { speak: true, voice: '' } }, board_layout: { value: { size: 'm', docked: true } }, ...replies },
    storage,
  })
  await page.clock.install({ time: T0 })
  await page.clock.pauseAt(T0 + 1000)
  await page.goto(`${site.url}/board.html`)
  await page.clock.runFor(100)
  await until(page, () => window.__calls.some((c) => c.name === 'board_ready'), null, 'board_ready')
  return page
}

const calls = (page, name) => page.evaluate((n) => window.__calls.filter((c) => c.name === n).map((c) => c.args), name)
const fire = (page, ...events) => page.evaluate((evs) => evs.forEach((e) => window.__fire(e)), events)
const text = async (page, sel) => ((await page.locator(sel).count()) ? (await page.textContent(sel)).replace(/\s+/g, ' ').trim() : null)
const shapes = (page) => page.locator('svg.scene g.shape').count()

// CSS animations run on real time, not the page's fake clock: a screenshot
// waits for every drawing animation to end (the endless pulses aside).
async function shot(page, name) {
  await until(
    page,
    () => document.getAnimations().every((a) => a.playState === 'finished' || a.effect?.getTiming().iterations === Infinity),
    null,
    'drawn shapes',
    10000,
  )
  await page.screenshot({ path: join(shotsDir(), name) })
}

test('a 3-step scene plays step by step with its captions, narrated', async () => {
  const page = await openBoard()
  assert.deepEqual(await calls(page, 'board_layout'), [{}])
  assert.equal(await text(page, '.empty'), 'Ask “draw how the internet works” or “show me the heart in 3D”.')
  assert.equal(await text(page, '.title'), 'Whiteboard')

  await fire(page, sceneEvent(LINE, 'slopes'))
  await page.clock.runFor(1200)
  assert.equal(await text(page, '.title'), 'A straight line')
  assert.equal(await text(page, '.caption'), '1/3 Two points.')
  assert.equal(await shapes(page), 2)
  await shot(page, 'board-step-1.png')

  // "Two points." waits the least, 2300 ms; the next step's 4 words wait 2500 ms.
  await page.clock.runFor(2300 - 1200 + 50)
  assert.equal(await text(page, '.caption'), '2/3 One line joins them.')
  assert.equal(await shapes(page), 3)
  await page.clock.runFor(1200)
  await shot(page, 'board-step-2.png')

  await page.clock.runFor(2500 - 1200)
  assert.equal(await text(page, '.caption'), '3/3 Its slope is rise over run.')
  assert.equal(await shapes(page), 4)
  assert.equal(await page.locator('svg.scene text').first().textContent(), 'slope = rise / run')
  await page.clock.runFor(1500)
  await shot(page, 'board-step-3.png')
  assert.deepEqual(await page.evaluate(() => window.__spoken), ['Two points.', 'One line joins them.', 'Its slope is rise over run.'])

  // Show everything and Replay work on the view; Replay starts again at 1/3.
  await page.click('text=Replay')
  await page.clock.runFor(100)
  assert.equal(await text(page, '.caption'), '1/3 Two points.')
  assert.equal(await shapes(page), 2)
  await page.click('text=Show everything')
  await page.clock.runFor(100)
  assert.equal(await shapes(page), 4)

  await page.click('text=Take the full course on slopes')
  assert.deepEqual(await calls(page, 'ask'), [{ text: 'teach me slopes' }])
  await page.close()
})

test('the stored scene comes back at start; header buttons lay out and close the board', async () => {
  const page = await openBoard({ board_ready: { value: sceneEvent(LINE) } })
  await page.clock.runFor(200)
  assert.equal(await text(page, '.caption'), '1/3 Two points.')
  assert.equal(await page.locator('.foot').count(), 0, 'no course without a topic')

  await page.click('button[title="Large"]')
  await page.click('button[title="Docked to your app. Click to float."]')
  assert.deepEqual((await calls(page, 'board_layout')).slice(1), [{ size: 'l' }, { docked: false }])

  // Pressing the header of a docked board floats it, then drags.
  await page.mouse.move(80, 19)
  await page.mouse.down()
  await page.mouse.up()
  assert.deepEqual((await calls(page, 'board_layout')).at(-1), { docked: false })
  assert.deepEqual(await calls(page, 'start_drag'), [{ label: 'board' }])

  await page.click('text=Close')
  assert.deepEqual(await calls(page, 'hide_window'), [{ label: 'board' }])
  await page.close()
})

test('a lesson card, a screen scene, a drawn 3D scene and a streamed model', async () => {
  const page = await openBoard({ board_layout: { value: { size: 's', docked: false } } })
  await page.clock.runFor(100)
  assert.equal(await page.getAttribute('button.dock', 'title'), 'Floating. Click to dock to your app.')
  assert.equal(await page.locator('text=Show everything').count(), 0, 'small boards show no Show everything')

  await fire(page, {
    type: 'board_card',
    card: { title: 'Slope', body: 'How steep a line is.', example: 'A roof rising 1 m over 4 m: 1/4.', visual: LINE },
  })
  await page.clock.runFor(500)
  assert.equal(await text(page, '.title'), 'Slope')
  assert.equal(await text(page, '.card h2'), 'Slope')
  assert.equal(await text(page, '.card .example'), 'A roof rising 1 m over 4 m: 1/4.')
  assert.equal(await page.locator('.caption').count(), 0)
  assert.ok((await shapes(page)) > 0, "the card's visual is drawn")
  assert.deepEqual(await page.evaluate(() => window.__spoken), [], "a card's visual is not narrated")
  await shot(page, 'board-card.png')

  await fire(page, { type: 'scene', canvas: 'screen', scene: LINE, map: { ox: 0, oy: 0, scale: 1 }, topic: null })
  assert.equal(await text(page, '.card h2'), 'Slope', 'a screen scene leaves the board')

  await fire(page, {
    type: 'scene',
    canvas: '3d',
    scene: { title: 'The heart', objects: [{ id: 'h', label: 'Heart' }], steps: [{ say: 'It pumps.' }] },
    map: null,
    topic: null,
  })
  await page.clock.runFor(100)
  assert.equal(await page.locator('.scene3d').count(), 1, 'a 3D scene is drawn, not listed')
  assert.equal(await text(page, '.caption'), '1/1 It pumps.')

  await fire(
    page,
    { type: 'model_delta', req: 'm4', text: '{"title":"Kettle","parts":[{"id":"lid","label":"Lid"},' },
    { type: 'scene', canvas: 'model', scene: { title: 'A kettle', req: 'm4', model: { parts: [], steps: [] } }, topic: null },
    { type: 'model_delta', req: 'm4', text: '{"id":"spout","label":"Spout"},{"id":' },
  )
  await page.clock.runFor(100)
  assert.equal(await text(page, '.title'), 'Kettle')
  assert.equal(await text(page, '.mv-note'), 'Building the 3D model… 2 parts so far')
  assert.equal(await page.locator('.stand').count(), 0, 'models are drawn, not listed')
  await fire(page, { type: 'model_failed', req: 'm4', text: '' })
  assert.equal(await text(page, '.mv-note'), 'The 3D model could not be built.')
  await page.close()
})

// Pixels of the 3D view that are strongly coloured, or warm (gold, copper),
// read back in the page from a screenshot.
async function countPixels(page, kind) {
  const png = (await page.locator('.s3-canvas').screenshot()).toString('base64')
  return page.evaluate(
    async ([data, kind]) => {
      const img = new Image()
      img.src = `data:image/png;base64,${data}`
      await img.decode()
      const g = Object.assign(document.createElement('canvas'), { width: img.width, height: img.height }).getContext('2d')
      g.drawImage(img, 0, 0)
      const px = g.getImageData(0, 0, img.width, img.height).data
      let count = 0
      for (let i = 0; i < px.length; i += 4) {
        const [r, gr, b] = [px[i], px[i + 1], px[i + 2]]
        if (kind === 'warm' ? r - b > 70 && gr - b > 20 : Math.max(r, gr, b) - Math.min(r, gr, b) > 90) count++
      }
      return count
    },
    [png, kind],
  )
}

// One object in white built from parts whose presets give the colour: gold
// and copper metal, a glass case, rubber feet, a ring of chrome bolts.
const GEARBOX = {
  title: 'Inside a gearbox',
  objects: [
    {
      id: 'box',
      shape: 'gearbox',
      label: 'Gearbox',
      c: 'white',
      size: 2,
      parts: [
        { shape: 'rounded-box', size: [1.8, 0.9, 1.1], material: 'glass' },
        { shape: 'gear', size: [1, 0.2, 1], pos: [-0.3, 0.1, 0], rot: [90, 0, 0], teeth: 14, material: 'gold', spin: 'z' },
        { shape: 'gear', size: [0.6, 0.2, 0.6], pos: [0.5, 0.1, 0], rot: [90, 0, 0], teeth: 10, material: 'copper' },
        { shape: 'spring', size: [0.25, 0.7, 0.05], pos: [0.75, -0.1, 0.35], coils: 6, material: 'brushed-metal' },
        { shape: 'cylinder', size: [0.08, 0.12, 0.08], pos: [0.8, -0.45, 0], repeat: { count: 8 }, material: 'chrome' },
        { shape: 'box', size: [2, 0.08, 1.3], pos: [0, -0.5, 0], material: 'rubber', c: 'slate' },
      ],
    },
  ],
  steps: [{ say: 'Two gears turn inside.', show: ['box'] }],
}

test('a 3D object built from parts takes its material presets', async () => {
  const gl = await launch({ webgl: true })
  try {
    const page = await openBoard({}, { width: 800, height: 520 }, gl, { 'qev.3d': 'basic' })
    await fire(page, { type: 'scene', canvas: '3d', scene: GEARBOX, map: null, topic: null })
    await page.clock.runFor(100)
    assert.equal(await page.locator('.s3-note').count(), 0, 'WebGL is there')
    // Grown to full size with drawing paused (SwiftShader is slow), then drawn.
    await page.evaluate(() => {
      window.__qevPaused = true
    })
    await page.clock.runFor(900)
    await page.evaluate(() => {
      window.__qevPaused = false
    })
    await page.clock.runFor(200)
    assert.deepEqual(await page.locator('.s3-pill').allTextContents(), ['Gearbox'])
    // The object is white: only the gold and copper presets paint warm pixels.
    const warm = await countPixels(page, 'warm')
    assert.ok(warm > 1500, `gold and copper parts are drawn (${warm} warm pixels)`)
    await page.screenshot({ path: join(shotsDir(), 'scene3d-assembly.png') })
    await page.close()
  } finally {
    await gl.close()
  }
})

const chapter = (title, says) => ({
  title,
  scene: {
    canvas: 'board',
    title,
    steps: says.map((say, i) => ({ say, shapes: [{ t: 'text', x: 120, y: 200 + 80 * i, text: say, size: 30 }] })),
  },
})
const FLIGHT = {
  title: 'The eruption',
  scene: {
    canvas: '3d',
    title: 'The eruption',
    objects: [
      { id: 'magma', shape: 'fire', label: 'Magma', c: 'orange', pos: [-2.5, 0, 0] },
      { id: 'vent', shape: 'Jet Engine', label: 'Vent', c: 'slate', pos: [0, 0.5, 0] },
      { id: 'ash', shape: 'cloud', label: 'Ash cloud', pos: [2.5, 1.5, 0] },
    ],
    links: [
      { from: 'magma', to: 'vent', flow: true },
      { from: 'vent', to: 'ash', label: 'blown up' },
    ],
    steps: [
      { say: 'Magma pushes up.', show: ['magma'] },
      { say: 'It bursts through the vent.', show: ['vent', 'ash'], focus: ['vent'] },
    ],
  },
}
const EPISODE = {
  type: 'scene',
  canvas: 'episode',
  topic: 'volcanoes',
  scene: {
    title: 'Volcanoes',
    music: 'calm',
    total: 3,
    chapters: [
      chapter('Fire below', ['Rock melts deep down.', 'Magma rises.']),
      { title: 'The eruption', pending: true },
      chapter('Ash', ['Ash falls far away.']),
    ],
  },
}

test('an episode of 3 chapters plays through with its cards, a 3D chapter and captions', async () => {
  const gl = await launch({ webgl: true })
  try {
    await playEpisode(gl)
  } finally {
    await gl.close()
  }
})

async function playEpisode(gl) {
  const page = await openBoard({}, { width: 800, height: 520 }, gl, { 'qev.3d': 'basic' })
  await fire(page, EPISODE)
  await page.clock.runFor(100)
  assert.equal(await text(page, '.episode .kicker'), 'A Mentovo episode')
  assert.equal(await text(page, '.episode h2'), 'Volcanoes')
  assert.equal(await page.locator('.episode .chapters li').count(), 3)
  await shot(page, 'episode-title.png')

  // Title 3.2 s, a cut of 0.45 s, then the first chapter's card.
  await page.clock.runFor(3200 + 450)
  assert.equal(await text(page, '.episode .kicker'), 'Chapter 1 of 3')
  assert.equal(await text(page, '.episode h2'), 'Fire below')
  // The card stays 2.3 s, then a cut into the scene.
  await page.clock.runFor(2300 + 450 + 100)
  assert.equal(await text(page, '.episode .ep-caption'), 'Rock melts deep down.')
  await shot(page, 'episode-chapter-1.png')
  await page.clock.runFor(2300)
  assert.equal(await text(page, '.episode .ep-caption'), 'Magma rises.')

  // Chapter 2 is still being written when its card comes up, and plays once it arrives.
  await page.clock.runFor(2300 + 1200 + 450)
  assert.equal(await text(page, '.episode .kicker'), 'Chapter 2 of 3')
  await page.clock.runFor(2300 + 1000)
  assert.equal(await text(page, '.episode .writing'), 'Writing this chapter…')
  await shot(page, 'episode-writing.png')
  // SwiftShader draws slowly: the 3D view is paused, as a minimised window
  // pauses it, while the fake clock runs, and drawn again for the pixels.
  const pause3d = (on) =>
    page.evaluate((v) => {
      window.__qevPaused = v
    }, on)
  await pause3d(true)
  await fire(page, { type: 'episode_chapter', index: 1, chapter: FLIGHT, total: 3 })
  await page.clock.runFor(500 + 450 + 100)
  assert.equal(await text(page, '.episode .ep-caption'), 'Magma pushes up.')
  assert.equal(await page.locator('.s3-note').count(), 0, 'WebGL is there')
  await page.clock.runFor(2600)
  assert.equal(await text(page, '.episode .ep-caption'), 'It bursts through the vent.')
  await page.clock.runFor(700)
  await pause3d(false)
  await page.clock.runFor(300)
  assert.deepEqual(await page.locator('.s3-pill').allTextContents(), ['Magma', 'Vent', 'Ash cloud'])
  assert.equal(await text(page, '.s3-pill.on'), 'Vent')
  assert.equal(await text(page, '.s3-link-label'), 'blown up')
  // Strongly coloured pixels are figures, not the grey floor.
  const lit = await countPixels(page, 'coloured')
  assert.ok(lit > 2000, `the figures are drawn (${lit} coloured pixels)`)
  await page.screenshot({ path: join(shotsDir(), 'episode-3d.png') })
  await pause3d(true)

  await page.clock.runFor(2600 + 1200 + 450 + 2300 + 450 + 100)
  assert.equal(await text(page, '.episode .ep-caption'), 'Ash falls far away.')
  await page.clock.runFor(2300 + 1200 + 450 + 100)
  assert.equal(await page.getAttribute('.episode', 'data-state'), 'end')
  await shot(page, 'episode-end.png')
  const spoken = await page.evaluate(() => window.__spoken)
  for (const line of [
    'Volcanoes.',
    'Chapter 1. Fire below.',
    'Rock melts deep down.',
    'Chapter 2. The eruption.',
    'Magma pushes up.',
    'Chapter 3. Ash.',
    "That's the episode. Want to go deeper? Start the full course.",
  ]) {
    assert.ok(spoken.includes(line), `said: ${line}`)
  }
  await page.close()
}

await run(async () => {
  await browser.close()
  site.close()
})
