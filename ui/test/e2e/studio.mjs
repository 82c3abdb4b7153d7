import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdtempSync, readdirSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { PDFDocument } from 'pdf-lib'
import { deck, pictureBombDeck, truncatedDeck } from '../fixtures/pptx.mjs'
import { bridgeStub, calls, fire, launch, launchWithMicrophone, serve, shotsDir, suite, until } from './harness.mjs'

const dist = new URL('../../dist', import.meta.url).pathname
const site = await serve(dist)
// A plain file of the pages' origin, to reach its storage without a page running.
const plain = `/assets/${readdirSync(join(dist, 'assets')).find((f) => f.endsWith('.css'))}`
const browser = await launch()
const { test, run } = suite('studio: ')

const REPLIES = {
  get_config: { value: { speak: true, voice: '' } },
  studio_scene: { value: null },
  blender_status: { reject: 'Command blender_status not found' },
  read_handwriting: { value: { isText: false, text: '' } },
}

// A fresh studio starts with no boards on disk; `keep` opens it again as it was left.
async function openStudio(replies = {}, keep = false, on = browser) {
  const page = await on.context.newPage()
  if (!keep) {
    await page.goto(site.url + plain)
    await page.evaluate(
      () =>
        new Promise((ok) => {
          const r = indexedDB.deleteDatabase('qev')
          r.onsuccess = r.onerror = r.onblocked = ok
        }),
    )
  }
  page.on('pageerror', (e) => console.error('page error:', e.message))
  await page.setViewportSize({ width: 1280, height: 800 })
  await page.addInitScript(bridgeStub, { replies: { ...REPLIES, ...replies }, storage: {} })
  await page.goto(`${site.url}/studio.html`)
  await until(page, () => window.__calls.some((c) => c.name === 'studio_scene'), null, 'studio_scene')
  return page
}

const items = (page) =>
  page.evaluate(() => window.__studio.items().map(({ src, slides, ...rest }) => ({ ...rest, src: src?.length, slides: slides?.length })))
const text = async (page, sel) => ((await page.locator(sel).count()) ? (await page.textContent(sel)).replace(/\s+/g, ' ').trim() : null)

async function canvasBox(page) {
  return page.locator('canvas.canvas').boundingBox()
}

async function drawStroke(page, from, pts) {
  const box = await canvasBox(page)
  await page.mouse.move(box.x + from[0], box.y + from[1])
  await page.mouse.down()
  for (const [x, y] of pts) await page.mouse.move(box.x + x, box.y + y, { steps: 3 })
  await page.mouse.up()
}

// Hands files to the page as if dropped: name, type and base64 bytes.
async function addFiles(page, files) {
  await page.evaluate(async (list) => {
    const made = list.map((f) => new File([Uint8Array.from(atob(f.b64), (c) => c.charCodeAt(0))], f.name, { type: f.type }))
    await window.__studio.addFiles(made)
  }, files)
}

async function closeWithEscape(page) {
  await page.keyboard.press('Escape')
  await until(page, () => window.__calls.some((c) => c.name === 'hide_window'), null, 'hide_window')
  assert.deepEqual(await calls(page, 'hide_window'), [{ label: 'studio' }])
  await page.close()
}

async function shot(page, name) {
  await page.waitForTimeout(700)
  await page.screenshot({ path: join(shotsDir(), name) })
}

test('opens ready on an empty board, with the 3D buttons also without Blender', async () => {
  const page = await openStudio()
  assert.equal(await text(page, '.empty h2'), 'One board for everything')
  assert.equal(await page.locator('.ask button', { hasText: '3D' }).count(), 1)
  assert.equal(await page.locator('.ask button', { hasText: 'Create' }).count(), 1)
  assert.deepEqual(await page.evaluate(() => window.__studio.boards()), [{ id: 'b1', title: 'Board 1' }])
  await shot(page, 'studio-empty.png')
  await page.close()
})

// Common screens: every tool whole and in sight (the toolbar wraps instead of
// scrolling), none under the hand controls or the window buttons.
test('every tool is in sight and whole at 1280×720 and 1920×1080', async () => {
  const page = await openStudio()
  for (const [width, height] of [
    [1280, 720],
    [1920, 1080],
  ]) {
    await page.setViewportSize({ width, height })
    const hidden = await page.evaluate(() => {
      const head = document.querySelector('.head').getBoundingClientRect()
      const beside = [...document.querySelectorAll('.head .hands, .head .winbtns')].map((e) => e.getBoundingClientRect())
      const overlaps = (a, b) => a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top
      return [...document.querySelectorAll('.tools > button, .tools > select, .head .hands button, .winbtns button')]
        .filter((el) => {
          const r = el.getBoundingClientRect()
          const outside = r.width === 0 || r.left < 0 || r.right > innerWidth || r.top < head.top || r.bottom > head.bottom
          const cut = el.scrollWidth > el.clientWidth + 1
          return outside || cut || (el.closest('.tools') && beside.some((b) => overlaps(r, b)))
        })
        .map((el) => el.textContent.trim() || el.getAttribute('aria-label'))
    })
    assert.deepEqual(hidden, [], `${width}×${height}`)
    await shot(page, `studio-tools-${width}.png`)
  }
  await page.close()
})

test('a stroke drawn and closed with Escape is there when the studio opens again', async () => {
  const page = await openStudio()
  await drawStroke(
    page,
    [300, 300],
    [
      [340, 320],
      [380, 300],
      [420, 340],
      [460, 300],
      [500, 330],
    ],
  )
  const drawn = await items(page)
  assert.equal(drawn.length, 1)
  assert.equal(drawn[0].kind, 'stroke')
  await closeWithEscape(page)
  const again = await openStudio({}, true)
  await until(again, () => window.__studio.items().length === 1, null, 'the stroke after reopening')
  assert.deepEqual((await items(again))[0].pts, drawn[0].pts)
  await again.close()
})

test('a board holding two 3 MB pictures closes and opens with the pictures and the stroke', async () => {
  const page = await openStudio()
  // Noise pictures keep their size as JPEGs: together more than page storage holds.
  await page.evaluate(async () => {
    const noise = async (name) => {
      const c = document.createElement('canvas')
      c.width = c.height = 1600
      const ctx = c.getContext('2d')
      const img = ctx.createImageData(1600, 1600)
      for (let i = 0; i < img.data.length; i++) img.data[i] = i % 4 === 3 ? 255 : Math.random() * 256
      ctx.putImageData(img, 0, 0)
      const blob = await new Promise((ok) => c.toBlob(ok, 'image/png'))
      return new File([blob], name, { type: 'image/png' })
    }
    await window.__studio.addFiles([await noise('a.png'), await noise('b.png')])
  })
  const pictures = (await items(page)).filter((i) => i.kind === 'image')
  assert.equal(pictures.length, 2)
  assert.ok(pictures[0].src + pictures[1].src > 5_000_000, `pictures of ${pictures.map((p) => p.src)} characters`)
  await page.keyboard.press('p')
  await drawStroke(
    page,
    [100, 600],
    [
      [200, 620],
      [300, 600],
    ],
  )
  await closeWithEscape(page)
  const again = await openStudio({}, true)
  await until(again, () => window.__studio.items().length === 3, null, 'the pictures and the stroke')
  const after = await items(again)
  assert.deepEqual(
    after.filter((i) => i.kind === 'image').map((i) => i.src),
    pictures.map((p) => p.src),
  )
  assert.equal(after[2].kind, 'stroke')
  await shot(again, 'studio-pictures.png')
  await again.close()
})

test('a 120-page PDF becomes a deck of 60 slides', async () => {
  const pdf = await PDFDocument.create()
  for (let i = 0; i < 120; i++) pdf.addPage([400, 300]).drawText(`Page ${i + 1}`, { x: 40, y: 150, size: 40 })
  const b64 = Buffer.from(await pdf.save()).toString('base64')
  const page = await openStudio()
  await addFiles(page, [{ name: 'Long read.pdf', type: 'application/pdf', b64 }])
  const [made] = await items(page)
  assert.equal(made.type, 'deck')
  assert.equal(made.title, 'Long read')
  assert.equal(made.slides, 60)
  assert.equal(await text(page, '.deck-count'), '1 / 60')
  await page.click('text=Next slide')
  assert.equal(await text(page, '.deck-count'), '2 / 60')
  await shot(page, 'studio-pdf-deck.png')
  await page.close()
})

test('a .pptx opens as a deck in slide order; a truncated one is refused by name', async () => {
  const page = await openStudio()
  await addFiles(page, [
    { name: 'cut.pptx', type: '', b64: truncatedDeck().toString('base64') },
    { name: 'Lesson.pptx', type: '', b64: deck().toString('base64') },
  ])
  const [made] = await items(page)
  assert.deepEqual([made.type, made.title, made.slides, made.file], ['deck', 'Fish &lt; chips', 3, 'Lesson.pptx'])
  assert.equal(await text(page, '.notice'), "Couldn't open cut.pptx.")
  const sizes = await page.evaluate(() =>
    Promise.all(
      window.__studio.items()[0].slides.map(
        (s) =>
          new Promise((ok) => {
            const img = new Image()
            img.onload = () => ok([img.width, img.height])
            img.src = s
          }),
      ),
    ),
  )
  assert.deepEqual(sizes, [
    [1280, 720],
    [1280, 720],
    [1280, 720],
  ])
  await shot(page, 'studio-pptx-deck.png')
  await page.click('text=Lay flat')
  assert.deepEqual(
    (await items(page)).map((i) => [i.kind, i.w, i.h, i.name]),
    [
      ['image', 560, 315, 'Fish &lt; chips · 1'],
      ['image', 560, 315, 'Fish &lt; chips · 2'],
      ['image', 560, 315, 'Fish &lt; chips · 3'],
    ],
  )
  await page.close()
})

test('a deck whose pictures inflate past the file cap is refused and leaves the board as it was', async () => {
  const page = await openStudio()
  await addFiles(page, [{ name: 'Lesson.pptx', type: '', b64: deck().toString('base64') }])
  const before = await page.evaluate(() => JSON.stringify([window.__studio.items(), window.__studio.boards()]))
  await addFiles(page, [{ name: 'pictures.pptx', type: '', b64: pictureBombDeck(9, 30 * 1024 * 1024).toString('base64') }])
  assert.equal(await text(page, '.notice'), "Couldn't open pictures.pptx.")
  assert.equal(await page.evaluate(() => JSON.stringify([window.__studio.items(), window.__studio.boards()])), before)
  await page.close()
})

test('a board scene of 20 steps draws 16; asking about a selected area explains it', async () => {
  const steps = Array.from({ length: 20 }, (_, i) => ({
    say: `Step ${i + 1}.`,
    shapes: [{ t: 'box', x: 40 + (i % 4) * 220, y: 40 + Math.floor(i / 4) * 110, w: 180, h: 80, text: `Step ${i + 1}`, c: 'cyan' }],
  }))
  const page = await openStudio({
    studio_explain: {
      value: {
        say: 'That is a grid.',
        title: 'Grid',
        steps: [{ say: 'Here.', shapes: [{ t: 'circle', x: 50, y: 50, r: 40, c: 'amber' }] }],
        model: null,
      },
    },
  })
  await fire(page, { type: 'scene', canvas: 'board', scene: { title: 'Twenty steps', steps }, map: null, topic: null })
  const drawn = await items(page)
  assert.equal(drawn.filter((i) => i.kind === 'shape').length, 16)
  assert.equal(drawn[0].text, 'Twenty steps')
  assert.deepEqual(await page.evaluate(() => window.__studio.boards()[0].title), 'Twenty steps')
  await page.waitForTimeout(1500)
  await shot(page, 'studio-board-scene.png')

  await page.keyboard.press('v')
  const box = await canvasBox(page)
  await page.mouse.move(box.x + 100, box.y + 100)
  await page.mouse.down()
  await page.mouse.move(box.x + 600, box.y + 500, { steps: 5 })
  await page.mouse.up()
  await page.fill('.ask input', 'what is this?')
  await page.click('.ask .primary')
  await until(page, () => window.__studio.items().length === 18, null, 'the explanation drawn')
  const [sent] = await calls(page, 'studio_explain')
  assert.equal(sent.q, 'what is this?')
  assert.match(sent.image, /^data:image\/jpeg;base64,/)
  await until(page, () => window.__spoken.includes('That is a grid.'), null, 'the explanation said')
  await page.close()
})

test('with Blender found, Create designs and builds in Blender', async () => {
  const recipe = { parts: [{ id: 'left wing', label: 'Left wing', explode: [0, 50, 0] }], steps: [] }
  const page = await openStudio({
    blender_status: { value: { found: true, path: '/usr/bin/blender' } },
    blender_design: { value: { recipe, title: 'Plane', say: 'A plane.' } },
    blender_build: { value: { glb: 'Z2xURg==', parts: 1, seconds: 2 } },
  })
  await until(
    page,
    () =>
      document.querySelector('.tools button.on')?.textContent === 'Pen' &&
      [...document.querySelectorAll('.tools button.on')].some((b) => b.textContent === 'Blender'),
    null,
    'Blender on',
  )
  await page.fill('.ask input', 'a paper plane')
  await page.click('text=Create')
  await until(page, () => window.__studio.items()[0]?.engine === 'blender', null, 'the Blender model')
  assert.deepEqual(await calls(page, 'blender_design'), [{ name: 'a paper plane', create: true }])
  assert.deepEqual(await calls(page, 'blender_build'), [{ recipe }])
  const [model] = await page.evaluate(() => window.__studio.items().map((i) => i.model))
  assert.deepEqual(model.parts, [{ id: 'leftwing', label: 'Left wing', group: '', info: '', explode: [0, 0.5, 0] }])
  assert.equal(await text(page, '.embed-title'), 'a paper plane')
  await until(page, () => document.querySelector('.embed-model .mv-canvas') !== null, null, 'the model drawn in its embed')
  await page.close()
})

const PARTS = [
  {
    id: 'casing',
    label: 'Casing',
    shape: 'cylinder',
    size: [40, 60, 40],
    pos: [0, 30, 0],
    color: '#8899aa',
    material: 'metal',
    explode: [0, 0, 0],
  },
  { id: 'fan', label: 'Fan', shape: 'gear', size: [36, 6, 36], pos: [0, 62, 0], color: '#40d4ff', explode: [0, 40, 0] },
  { id: 'nozzle', label: 'Nozzle', shape: 'cone', size: [24, 20, 24], pos: [0, -8, 0], color: '#f2b84b', explode: [0, -40, 0] },
]

test('without Blender, 3D builds the quick model and "Save 3D file" writes it as a .glb', async () => {
  const page = await openStudio({
    model3d: {
      value: { say: 'A jet engine, part by part.', title: 'Jet engine', topic: null, model: { parts: PARTS, steps: [] }, raw: true },
    },
    save_export: { value: '/home/u/Documents/Mentovo/3D/jet engine.glb' },
  })
  await page.fill('.ask input', 'jet engine')
  await page.click('.ask button:has-text("3D")')
  await until(page, () => window.__studio.items()[0]?.streaming === false, null, 'the quick model')
  const [sent] = await calls(page, 'model3d')
  const [made] = await items(page)
  assert.deepEqual(sent, { name: 'jet engine', q: '', req: made.id })
  assert.deepEqual([made.type, made.title, made.model.parts.length, made.engine], ['model', 'jet engine', 3, undefined])
  await until(page, () => window.__spoken.includes('A jet engine, part by part.'), null, 'the model said')
  await until(page, () => window.__studio.refs().length === 1, null, 'the model viewer')
  await page.hover('.embed')
  await page.click('.embed-head button:has-text("Save 3D file")')
  await until(page, () => document.querySelector('.notice')?.textContent.startsWith('Saved to'), null, 'the saved notice')
  assert.equal(await text(page, '.notice'), 'Saved to /home/u/Documents/Mentovo/3D/jet engine.glb')
  const [saved] = await calls(page, 'save_export')
  assert.deepEqual([saved.name, saved.folder], ['jet engine.glb', '3D'])
  const glb = Buffer.from(saved.data, 'base64')
  assert.equal(glb.subarray(0, 4).toString(), 'glTF')
  const json = JSON.parse(glb.subarray(20, 20 + glb.readUInt32LE(12)).toString())
  assert.ok(json.meshes.length >= 3, `${json.meshes.length} meshes`)
  await shot(page, 'studio-quick-model.png')
  await page.close()
})

test('the quick model streams its parts; an empty reply removes it and says why', async () => {
  const page = await openStudio({ model3d: { never: true } })
  await page.fill('.ask input', 'a kettle')
  await page.click('.ask button:has-text("Create")')
  await until(page, () => window.__calls.some((c) => c.name === 'model3d'), null, 'the design asked')
  const [sent] = await calls(page, 'model3d')
  assert.deepEqual({ ...sent, req: typeof sent.req }, { name: 'a kettle', q: '', create: true, req: 'string' })
  const half = JSON.stringify({ title: 'Kettle', parts: PARTS }).slice(0, -40)
  await fire(page, { type: 'model_delta', req: sent.req, text: half })
  await until(page, () => document.querySelector('.embed')?.textContent.includes('2 parts so far'), null, 'the streamed parts')
  await shot(page, 'studio-model-streaming.png')
  await page.close()

  const empty = await openStudio({ model3d: { value: { say: null, title: null, topic: null, model: null, raw: true } } })
  await empty.fill('.ask input', 'a kettle')
  await empty.click('.ask button:has-text("3D")')
  await until(empty, () => document.querySelector('.notice')?.textContent.startsWith('I couldn'), null, 'the failure')
  assert.equal(await text(empty, '.notice'), "I couldn't build a 3D model of that. Try naming the exact thing, or select just the object.")
  assert.deepEqual(await items(empty), [])
  await empty.close()
})

test('with Blender found, a quick model the assistant drew is upgraded in Blender', async () => {
  const recipe = {
    parts: [
      { id: 'casing', label: 'Casing' },
      { id: 'fan', label: 'Fan' },
    ],
    steps: [],
  }
  const page = await openStudio({
    blender_status: { value: { found: true, path: '/usr/bin/blender' } },
    blender_design: { value: { recipe, say: 'Now in Blender.' } },
    blender_build: { value: { glb: 'Z2xURg==', parts: 2, seconds: 2 } },
  })
  await until(page, () => window.__calls.some((c) => c.name === 'blender_status'), null, 'blender_status')
  await page.waitForFunction(() => [...document.querySelectorAll('.tools button.on')].some((b) => b.textContent === 'Blender'))
  await fire(page, { type: 'scene', canvas: 'model', scene: { title: 'Jet engine', req: 'm4', final: true, model: { parts: PARTS } } })
  await until(page, () => document.querySelector('.notice')?.textContent === 'Upgraded to the Blender model.', null, 'the upgrade notice')
  assert.equal((await items(page))[0].engine, 'blender')
  assert.deepEqual(await calls(page, 'blender_design'), [{ name: 'Jet engine', create: false }])
  const [made] = await items(page)
  assert.deepEqual(
    made.model.parts.map((p) => p.id),
    ['casing', 'fan'],
  )
  await page.close()
})

test('without Blender, the Blender button says how to get it and opens its download page', async () => {
  const page = await openStudio()
  await page.click('.tools button:has-text("Blender")')
  assert.deepEqual(await calls(page, 'open_link'), [{ url: 'https://www.blender.org/download/' }])
  assert.match(await text(page, '.notice'), /Install Blender \(it is free\), then reopen the whiteboard\./)
  await page.close()
})

// A hand gesture as the program sends it: at page pixels of the studio.
const hand = (page, ev, cx = null, cy = null) => fire(page, { type: 'hand', ev, cx, cy })

test('Hands turns hand control on and shows the gesture guide the first time', async () => {
  const page = await openStudio({ hand_state: { value: false }, hand_control: { value: null } })
  await page.click('.hands-on')
  await until(page, () => document.querySelector('.hands-on')?.getAttribute('aria-pressed') === 'true', null, 'hands on')
  assert.deepEqual(await calls(page, 'hand_control'), [{ on: true }])
  assert.equal(await text(page, '.hand-guide-pop h2'), 'How to use your hands')
  assert.equal(await page.evaluate(() => localStorage.getItem('qev.handguide')), '1')
  await page.selectOption('select[aria-label="Camera for hands"]', 'phone')
  assert.equal(await page.evaluate(() => localStorage.getItem('qev.handsrc')), 'phone')
  await shot(page, 'studio-hand-guide.png')
  await page.click('.hand-guide-pop .close')
  await fire(page, { type: 'handmouse', on: false })
  await until(page, () => document.querySelector('.hands-on')?.getAttribute('aria-pressed') === 'false', null, 'hands off by the event')
  await page.click('.hands-on')
  await until(page, () => window.__calls.filter((c) => c.name === 'hand_control').length === 2, null, 'hands on again')
  assert.equal(await page.locator('.hand-guide-pop').count(), 0)
  await page.close()
})

test('hand gestures press buttons, pan, zoom, point, draw in the air and explain a circle', async () => {
  const page = await openStudio({ hand_state: { value: true }, studio_explain: { value: { say: 'A circle.', steps: [], model: null } } })
  await until(page, () => document.querySelector('.hands-on')?.getAttribute('aria-pressed') === 'true', null, 'hands on at start')
  const select = await page.locator('.tools button:has-text("Select")').boundingBox()
  await hand(page, { type: 'tap' }, select.x + select.width / 2, select.y + select.height / 2)
  await until(page, () => document.querySelector('.tools button.on')?.textContent === 'Select', null, 'the Select tool by a tap')

  const box = await canvasBox(page)
  await hand(page, { type: 'scroll', dx: 0.1, dy: 0 }, box.x + 200, box.y + 200)
  await until(page, () => window.__studio.view().x < 0, null, 'the board panned')
  await hand(page, { type: 'zoom', factor: 1.25 }, box.x + box.width / 2, box.y + box.height / 2)
  await until(page, () => window.__studio.view().z === 1.25, null, 'zoomed in')

  await hand(page, { type: 'point', hold: 0.6 }, box.x + 300, box.y + 300)
  await until(page, () => document.querySelector('.hand-cursor'), null, 'the hand cursor')
  await page.screenshot({ path: join(shotsDir(), 'studio-hand-cursor.png') })
  await until(page, () => !document.querySelector('.hand-cursor'), null, 'the cursor gone when the hand stops pointing')

  await page.click('button:has-text("Air draw")')
  for (let i = 0; i < 12; i++) await hand(page, { type: 'point' }, box.x + 300 + i * 20, box.y + 300 + (i % 2) * 12)
  await until(page, () => window.__studio.items().some((i) => i.kind === 'stroke' && i.pts.length > 2), null, 'the air stroke')
  await page.click('button:has-text("Air draw")')

  await fire(page, { type: 'hand', ev: { type: 'circle' }, box: [box.x + 100, box.y + 100, box.x + 500, box.y + 400] })
  await until(page, () => window.__calls.some((c) => c.name === 'studio_explain'), null, 'the circle explained')
  await until(page, () => window.__spoken.includes('A circle.'), null, 'the explanation said')
  await page.close()
})

test('without a microphone the studio says how to allow one', async () => {
  const page = await openStudio()
  await page.click('.ask .mic')
  await until(page, () => document.querySelector('.notice')?.textContent.includes("I can't hear you"), null, 'the microphone notice')
  // The same words as the panel and the bots, with the reason and where to set it.
  const notice = await text(page, '.notice')
  assert.ok(notice.startsWith("I can't hear you") && notice.includes('Settings ›'), notice)
  await page.close()
})

test('dictation writes what was said on the board, wrapped at 48 characters', async () => {
  const work = mkdtempSync(join(tmpdir(), 'mentovo-studio-'))
  const wav = join(work, 'speech.wav')
  execFileSync('espeak-ng', ['-w', wav, 'Photosynthesis turns light into food.'])
  const context = await launchWithMicrophone(join(work, 'profile'), wav, site.url)
  try {
    const page = await context.newPage()
    await page.setViewportSize({ width: 1280, height: 800 })
    const said = 'Photosynthesis turns light, water and carbon dioxide into sugar and oxygen inside the leaf'
    await page.addInitScript(bridgeStub, { replies: { ...REPLIES, transcribe: { value: said } }, storage: {} })
    await page.goto(`${site.url}/studio.html`)
    await until(page, () => window.__calls.some((c) => c.name === 'studio_scene'), null, 'studio_scene')
    await page.click('text=Dictate')
    await until(
      page,
      () => document.querySelector('.notice')?.textContent === 'Listening… click Dictate again to write it on the board.',
      null,
      'listening',
    )
    await page.waitForTimeout(1200)
    await page.click('text=Dictate')
    await until(page, () => window.__studio.items().length === 1, null, 'the dictated text')
    const [sent] = await calls(page, 'transcribe')
    assert.ok(sent.audio.length > 100 && sent.seconds > 0.4, 'a clip was sent')
    const [item] = await items(page)
    assert.equal(item.dictated, true)
    assert.equal(item.hand, true)
    assert.equal(item.text.replace(/\n/g, ' '), said)
    assert.ok(item.text.split('\n').every((l) => l.length <= 48))
  } finally {
    await context.close()
    rmSync(work, { recursive: true, force: true })
  }
})

const HEART = {
  type: 'scene',
  canvas: '3d',
  scene: {
    title: 'The heart',
    objects: [
      { id: 'h', label: 'Heart' },
      { id: 'l', label: 'Lungs', pos: [2, 0, 0] },
    ],
    steps: [
      { say: 'It pumps.', show: ['h'] },
      { say: 'Air comes in.', show: ['l'] },
    ],
  },
  map: null,
  topic: null,
}
const VOLCANO = {
  type: 'scene',
  canvas: 'episode',
  topic: null,
  scene: {
    title: 'Volcanoes',
    total: 2,
    chapters: [
      { title: 'Fire below', pending: true },
      { title: 'Ash', pending: true },
    ],
  },
}
const KETTLE = {
  type: 'scene',
  canvas: 'model',
  topic: null,
  scene: {
    title: 'A kettle',
    model: {
      parts: [
        { id: 'lid', label: 'Lid', shape: 'cylinder' },
        { id: 'body', label: 'Body', shape: 'sphere' },
      ],
      steps: [],
    },
  },
}
const embedTexts = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('.embed')].map((e) => [e.querySelector('.embed-title').textContent, e.classList.contains('frozen')]),
  )

test('3D scenes, episodes and models are drawn in their embeds, play once and freeze beyond three', async () => {
  const gl = await launch({ webgl: true })
  try {
    const page = await openStudio({}, false, gl)
    await fire(page, HEART)
    await until(
      page,
      () => [...document.querySelectorAll('.embed-scene .s3-pill')].map((p) => p.textContent).join() === 'Heart,Lungs',
      null,
      'the scene labels',
      20000,
    )
    await until(page, () => window.__spoken.includes('It pumps.'), null, 'the first step spoken', 20000)
    await until(page, () => window.__studio.embeds()[0].played === true, null, 'the scene marked played')
    await fire(page, VOLCANO)
    await until(
      page,
      () => document.querySelector('.embed-episode .episode .kicker')?.textContent === 'A Mentovo episode',
      null,
      'the episode title card',
      20000,
    )
    await fire(page, { type: 'episode_chapter', index: 16, chapter: { title: 'Lost' }, total: 2 }, KETTLE)
    await until(page, () => document.querySelector('.embed-model .mv-canvas') !== null, null, 'the model drawn', 20000)
    assert.equal(await page.locator('text=not available in this version').count(), 0)
    assert.deepEqual(await page.evaluate(() => window.__studio.embeds()[1].scene.chapters.length), 2, 'chapter 16 is ignored')
    // The scene's own steps play; the pills light as they come.
    await until(
      page,
      () => document.querySelectorAll('.embed-scene .s3-pill').length === 2 && window.__spoken.includes('Air comes in.'),
      null,
      'the second step',
      20000,
    )
    await page.evaluate(() => window.__studio.fitAll())
    await until(
      page,
      () =>
        [...document.querySelectorAll('.embed')].every((e) => {
          const r = e.getBoundingClientRect()
          return r.left >= 0 && r.right <= innerWidth
        }),
      null,
      'every embed in view',
      20000,
    )
    await page.screenshot({ path: join(shotsDir(), 'studio-embeds.png') })

    // A fourth live embed freezes the oldest, which gives up its 3D view.
    await fire(page, { ...HEART, scene: { ...HEART.scene, title: 'Second heart' } })
    await until(page, () => document.querySelectorAll('.embed.frozen').length === 1, null, 'the oldest frozen')
    assert.deepEqual(await embedTexts(page), [
      ['The heart', true],
      ['Volcanoes', false],
      ['A kettle', false],
      ['Second heart', false],
    ])
    assert.equal(await text(page, '.embed.frozen .embed-frozen'), 'Paused to keep things smooth. Click to wake.')
    assert.equal(await page.locator('.embed-scene .scene3d').count(), 1)
    // The view is still flying to the new embed: the click goes to the element itself.
    await page.evaluate(() => document.querySelector('.embed.frozen .embed-frozen').click())
    await until(page, () => document.querySelectorAll('.embed-scene .scene3d').length === 2, null, 'the woken scene drawn', 20000)
    assert.deepEqual(
      (await embedTexts(page)).map(([, f]) => f),
      [false, true, false, false],
    )
    await page.evaluate(() => window.__studio.flush())
    await page.close()

    // Opened again, the scenes show what they hold without playing.
    const again = await openStudio({}, true, gl)
    await until(again, () => window.__studio.embeds().length === 4, null, 'the embeds after reopening')
    // Only the last two stay live; the scenes show what they hold without playing.
    assert.deepEqual(
      (await embedTexts(again)).map(([, f]) => f),
      [true, true, false, false],
    )
    await until(again, () => document.querySelectorAll('.embed-scene .s3-pill').length === 2, null, 'the live scene shown whole', 20000)
    await again.evaluate(() => document.querySelectorAll('.embed.frozen .embed-frozen')[1].click())
    await until(
      again,
      () => document.querySelector('.embed-episode .play')?.textContent === 'Play the episode',
      null,
      'the episode waiting to be played',
      20000,
    )
    assert.deepEqual(await again.evaluate(() => window.__spoken), [], 'nothing is spoken again')
    await again.close()
  } finally {
    await gl.close()
  }
})

test('the context menu offers what fits where it opens and does it', async () => {
  const page = await openStudio({
    studio_explain: { value: { say: 'A wavy line.', steps: [] } },
    model3d: {
      value: { say: 'A spring.', title: 'Spring', model: { parts: [{ id: 'coil', label: 'Coil', shape: 'spring' }], steps: [] } },
    },
  })
  const menu = () => page.evaluate(() => [...document.querySelectorAll('.menu button')].map((b) => b.textContent))
  const box = await canvasBox(page)
  // Empty board, near the bottom-right corner: the menu stays inside the canvas.
  await page.mouse.click(box.x + box.width - 10, box.y + box.height - 10, { button: 'right' })
  assert.deepEqual(await menu(), ['Explain what I see', 'See everything', 'New space', 'Open a file'])
  const m = await page.locator('.menu').boundingBox()
  assert.ok(m.width >= 180 && m.x + m.width <= box.x + box.width && m.y + m.height <= box.y + box.height, `menu at ${JSON.stringify(m)}`)
  await shot(page, 'studio-menu.png')
  await page.keyboard.press('Escape')
  assert.equal(await page.locator('.menu').count(), 0)
  assert.deepEqual(await calls(page, 'hide_window'), [], 'Escape closed the menu only')
  // The hand's right click opens the same menu where the hand points.
  await hand(page, { type: 'rightclick' }, box.x + 200, box.y + 200)
  await until(page, () => document.querySelectorAll('.menu button').length === 4, null, 'the menu from the hand')
  await page.keyboard.press('Escape')

  await drawStroke(
    page,
    [300, 300],
    [
      [340, 320],
      [380, 300],
      [420, 340],
    ],
  )
  await drawStroke(
    page,
    [300, 450],
    [
      [340, 470],
      [380, 450],
      [420, 490],
    ],
  )
  await page.mouse.click(box.x + 380, box.y + 450, { button: 'right' })
  assert.deepEqual(await menu(), ['Explain this', 'Break down in 3D', 'Delete'])
  await page.click('.menu >> text=Delete')
  assert.equal((await items(page)).length, 1)
  await page.mouse.click(box.x + 380, box.y + 300, { button: 'right' })
  await page.click('.menu >> text=Explain this')
  await until(page, () => window.__spoken.includes('A wavy line.'), null, 'the stroke explained')
  const [asked] = await calls(page, 'studio_explain')
  assert.match(asked.image, /^data:image\/jpeg;base64,/)

  await page.mouse.click(box.x + 380, box.y + 300, { button: 'right' })
  await page.click('.menu >> text=Break down in 3D')
  await until(page, () => window.__studio.embeds()[0]?.title === 'Spring', null, 'the breakdown')
  const [built] = await calls(page, 'model3d')
  assert.equal(built.q, 'What is this? Break it down into its real parts in 3D.')
  assert.equal(built.req, await page.evaluate(() => window.__studio.embeds()[0].id))
  assert.match(built.image, /^data:image\/jpeg;base64,/)

  // On the finished model: "Save 3D file" too.
  await page.evaluate(() => window.__studio.focusOn(window.__studio.embeds()[0].id))
  await until(
    page,
    () => {
      const r = document.querySelector('.embed').getBoundingClientRect()
      return r.width > 100 && r.top > 0
    },
    null,
    'the embed in view',
  )
  await page.click('.embed .embed-view', { button: 'right' })
  assert.deepEqual(await menu(), ['Zoom here', 'Save 3D file', 'Remove'])
  await page.click('.menu >> text=Remove')
  assert.deepEqual(
    (await items(page)).map((i) => i.kind),
    ['stroke'],
  )
  await page.close()
})

test('the window buttons minimise through the program and keep the window', async () => {
  const page = await openStudio()
  await page.click('[aria-label="Minimise"]')
  await until(page, () => window.__calls.some((c) => c.name === 'minimise_window'), null, 'minimise_window')
  assert.deepEqual(await calls(page, 'minimise_window'), [{ label: 'studio' }])
  assert.deepEqual(await calls(page, 'hide_window'), [])
  await page.close()
})

test('asked by the program before it ends, the page puts the board on disk and says so', async () => {
  const page = await openStudio()
  await drawStroke(
    page,
    [300, 300],
    [
      [340, 320],
      [380, 300],
    ],
  )
  await fire(page, { type: 'studio_save' })
  await until(page, () => window.__calls.some((c) => c.name === 'studio_saved'), null, 'studio_saved')
  const stored = await page.evaluate(
    () =>
      new Promise((ok) => {
        const req = indexedDB.open('qev', 1)
        req.onsuccess = () => {
          const get = req.result.transaction('kv').objectStore('kv').get('qev.studio')
          get.onsuccess = () => ok(get.result?.items.map((i) => i.kind) ?? null)
        }
      }),
  )
  assert.deepEqual(stored, ['stroke'])
  await page.close()
})

await run(async () => {
  await browser.close()
  site.close()
})
