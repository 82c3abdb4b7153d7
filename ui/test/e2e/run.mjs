import assert from 'node:assert/strict'
import { join } from 'node:path'
import { bridgeStub, launch, serve, shotsDir, suite, until } from './harness.mjs'

const T0 = new Date('2026-03-10T09:00:00').getTime()
const SEEN = { 'qev.tourSeen': '1' }
const RETURNING = { get_config: { value: { introSeen: true, speak: true, seeScreen: true } } }

const site = await serve(new URL('../../dist', import.meta.url).pathname)
const browser = await launch()
const { test, run } = suite()

async function openPanel({ replies = RETURNING, storage = SEEN, failFirst = {}, brokenStorage = false, quiet = false } = {}) {
  const page = await browser.context.newPage()
  if (!quiet) page.on('pageerror', (e) => console.error('page error:', e.message))
  await page.addInitScript(bridgeStub, { replies, storage, failFirst, brokenStorage })
  await page.clock.install({ time: T0 })
  await page.clock.pauseAt(T0 + 1000)
  await page.goto(`${site.url}/panel.html`)
  return page
}

async function toHome(page) {
  await page.clock.runFor(1000)
  await until(page, () => document.querySelector('.composer'), null, 'home view')
}

const calls = (page, name) => page.evaluate((n) => window.__calls.filter((c) => c.name === n).map((c) => c.args), name)
const fire = (page, ...events) => page.evaluate((evs) => evs.forEach((e) => window.__fire(e)), events)
const texts = (page, sel) => page.evaluate((s) => [...document.querySelectorAll(s)].map((e) => e.textContent.trim()), sel)

async function ask(page, text) {
  await page.fill('textarea[aria-label="Message"]', text)
  await page.press('textarea[aria-label="Message"]', 'Enter')
  await until(page, (t) => window.__calls.some((c) => c.name === 'ask' && c.args.text.endsWith(t)), text, `ask "${text}"`)
}

test('first run: splash, intro, home, then the tour', async () => {
  const page = await openPanel({
    replies: { get_config: { value: { introSeen: false, speak: true } }, set_prefs: { value: { introSeen: true } } },
    storage: {},
  })
  await page.clock.runFor(300)
  assert.equal(await page.locator('.splash').count(), 1)
  await page.clock.runFor(290)
  assert.equal(await page.locator('.splash').count(), 1, 'the splash lasts at least 600 ms')
  await page.clock.runFor(400)
  await until(page, () => document.querySelector('.intro h1')?.textContent === 'Meet Mentovo', null, 'intro')
  await page.clock.runFor(4100)
  assert.equal(await page.textContent('.intro h1'), 'Sees what you see')
  await page.keyboard.press('Escape')
  await until(page, () => document.querySelector('.composer'), null, 'home after the intro')
  assert.deepEqual(await calls(page, 'set_prefs'), [{ prefs: { introSeen: true } }])
  assert.ok((await calls(page, 'switch_tab')).some((a) => a.id === 't1'))
  await page.clock.runFor(450)
  await until(page, () => document.querySelector('.tour .count')?.textContent === '1 / 16', null, 'tour step 1')
  await page.screenshot({ path: join(shotsDir(), 'panel-tour.png') })
  await page.keyboard.press('Enter')
  assert.equal(await page.textContent('.tour .count'), '2 / 16')
  assert.equal(await page.locator('.ring').count(), 1, 'the message box is ringed')
  await page.keyboard.press('Escape')
  assert.equal(await page.locator('.tour').count(), 0)
  assert.equal(await page.evaluate(() => localStorage.getItem('qev.tourSeen')), '1')
  await page.close()
})

test('a returning user goes straight home; the home view is saved', async () => {
  const page = await openPanel()
  await toHome(page)
  assert.equal(await page.locator('.intro').count(), 0)
  assert.match(await page.textContent('.hello h2'), /^Good morning/)
  await page.clock.runFor(500)
  assert.equal(await page.locator('.tour').count(), 0, 'no tour once seen')
  await page.screenshot({ path: join(shotsDir(), 'panel-home.png') })
  await page.close()
})

test('a scripted answer gives one message, spoken once', async () => {
  const page = await openPanel()
  await toHome(page)
  await ask(page, 'Why is the sky blue?')
  assert.deepEqual((await calls(page, 'ask'))[0], { text: 'Why is the sky blue?', files: [] })
  assert.equal(await page.textContent('.status-text'), 'Thinking…')
  await fire(
    page,
    { type: 'turn' },
    { type: 'say_delta', text: 'Sunlight **scatters** off ' },
    { type: 'say_delta', text: 'air. Blue scatters most.' },
  )
  assert.equal(await page.locator('.msg-qev .caret').count(), 1)
  await page.clock.runFor(50)
  assert.match(await page.textContent('.msg-qev .answer'), /^Sunlight scatters off air\./, 'the live answer shows within a frame')
  await fire(
    page,
    { type: 'say_done', text: 'Sunlight scatters off air. Blue scatters most.' },
    { type: 'done', text: '' },
    { type: 'mood', mood: 'idle' },
    { type: 'status', text: '' },
  )
  await page.clock.runFor(200)
  const answers = await texts(page, '.msg-qev .answer')
  assert.deepEqual(answers, ['Sunlight scatters off air. Blue scatters most.'])
  assert.equal(await page.locator('.msg-qev strong').count(), 1)
  assert.deepEqual(await page.evaluate(() => window.__spoken), ['Sunlight scatters off air.', 'Blue scatters most.'])
  assert.equal(await page.locator('.statusline').count(), 0)
  await fire(page, { type: 'sources', sources: [{ url: 'https://example.org/sky', title: 'Sky' }, { url: 'http://bad.example' }] })
  assert.deepEqual(await texts(page, '.sources button'), ['1. Sky'])
  await page.screenshot({ path: join(shotsDir(), 'panel-chat.png') })
  await page.close()
})

test('after Stop, late events are ignored until the next turn', async () => {
  const page = await openPanel()
  await toHome(page)
  await ask(page, 'Tell me about volcanoes')
  await fire(page, { type: 'turn' }, { type: 'say_delta', text: 'Volcanoes are' })
  await page.click('.statusline button:has-text("Stop")')
  assert.equal((await calls(page, 'stop_all')).length, 1)
  await fire(page, { type: 'say_delta', text: ' LATE' }, { type: 'status', text: 'late status' }, { type: 'done', text: 'late done' })
  assert.deepEqual(await texts(page, '.msg-qev .answer'), ['Volcanoes are'])
  assert.equal(await page.locator('.statusline').count(), 0)
  await ask(page, 'And earthquakes?')
  await fire(
    page,
    { type: 'say_delta', text: 'still stale' },
    { type: 'turn' },
    { type: 'say_delta', text: 'Earthquakes shake.' },
    { type: 'done', text: '' },
  )
  assert.deepEqual(await texts(page, '.msg-qev .answer'), ['Volcanoes are', 'Earthquakes shake.'])
  await page.close()
})

test('a step sequence ends with the step bar cleared', async () => {
  const page = await openPanel()
  await toHome(page)
  await ask(page, 'how do I save a file')
  await fire(page, { type: 'turn' }, { type: 'step', index: 0, total: 3, say: 'Click File.', kind: 'point' })
  assert.match(await page.textContent('.stepbar'), /Step 1 of 3/)
  await fire(page, { type: 'step', index: 1, total: 3, say: 'Click Save.' }, { type: 'done', text: '' })
  assert.match(await page.textContent('.stepbar'), /Step 2 of 3/)
  await page.click('.stepbar button:has-text("Next")')
  assert.equal((await calls(page, 'guide_next')).length, 1)
  await fire(page, { type: 'step', index: 2, total: 3, say: 'Done! All steps complete. 🎉' }, { type: 'done', text: '' })
  assert.equal(await page.locator('.stepbar').count(), 0)
  assert.equal(await page.locator('.msg-step').count(), 3)
  await page.close()
})

test('hostile answers stay inert, an unclosed fence included', async () => {
  const page = await openPanel()
  await toHome(page)
  await ask(page, 'show html')
  const evil =
    'Look <img src=x onerror="window.__pwned=1"> [x](https://e.org/a"onmouseover="window.__pwned=2)\n```html\n<script>window.__pwned=3</script><img src=y onerror="window.__pwned=4">'
  await fire(page, { type: 'turn' }, { type: 'say_delta', text: evil })
  await page.clock.runFor(100)
  await fire(page, { type: 'done', text: '' })
  await page.clock.runFor(100)
  assert.equal(await page.evaluate(() => window.__pwned), undefined)
  assert.equal(await page.locator('.answer img, .answer script').count(), 0)
  assert.equal(await page.locator('.answer pre code').count(), 1)
  await page.close()
})

test('five picked files attach four and say so', async () => {
  const page = await openPanel()
  await toHome(page)
  const files = Array.from({ length: 5 }, (_, i) => ({ name: `n${i}.txt`, mimeType: 'text/plain', buffer: Buffer.from(`note ${i}`) }))
  await page.setInputFiles('.composer input[type=file]', files)
  await until(page, () => document.querySelector('.attach-msg')?.textContent === 'Up to 4 files at a time.', null, 'the limit message')
  assert.equal(await page.locator('.composer .chips .chip').count(), 4)
  await page.press('textarea[aria-label="Message"]', 'Enter')
  await until(page, () => window.__calls.some((c) => c.name === 'ask'), null, 'ask with files')
  const [args] = await calls(page, 'ask')
  assert.equal(args.text, 'Explain these files to me.')
  assert.deepEqual(
    args.files.map((f) => [f.kind, f.name, f.text]),
    [0, 1, 2, 3].map((i) => ['text', `n${i}.txt`, `note ${i}`]),
  )
  await page.close()
})

test('tabs: the 9th closes the oldest inactive one, and the chat comes back after a reload', async () => {
  const page = await openPanel()
  await toHome(page)
  await ask(page, 'First question')
  await fire(page, { type: 'turn' }, { type: 'say_done', text: 'First answer.' }, { type: 'done', text: '' })
  for (let i = 0; i < 8; i++) await page.click('button[aria-label="New tab"]')
  const ids = await page.evaluate(() => JSON.parse(localStorage.getItem('qev.tabs')).tabs.map((t) => t.title))
  assert.equal(ids.length, 8)
  assert.ok(!ids.includes('First question'), 'the oldest inactive tab went first')
  assert.ok((await calls(page, 'close_tab')).length >= 1)

  await page.click('.tab >> nth=0 >> button >> nth=0')
  await ask(page, 'Second tab question')
  await fire(page, { type: 'turn' }, { type: 'say_done', text: 'Second answer.' }, { type: 'done', text: '' })
  await page.click('.tab >> nth=2 >> button >> nth=0')
  await page.click('.tab.active button.close')
  const after = await page.evaluate(() => JSON.parse(localStorage.getItem('qev.tabs')))
  assert.equal(after.tabs.length, 7)
  assert.equal(after.active, after.tabs[1].id, 'closing the active tab moves to the one before it')
  assert.deepEqual(
    after.tabs[0].msgs.map((m) => m.text),
    ['Second tab question', 'Second answer.'],
    'other tabs keep their messages',
  )
  await page.close()

  const again = await openPanel()
  await toHome(again)
  await again.evaluate(() => {
    localStorage.setItem(
      'qev.tabs',
      JSON.stringify({
        tabs: [
          {
            id: 't1',
            title: 'Kept',
            msgs: [
              { role: 'user', text: 'Kept question' },
              { role: 'qev', text: 'Kept answer' },
            ],
          },
        ],
        active: 't1',
      }),
    )
  })
  await again.reload()
  await again.clock.runFor(1000)
  await until(again, () => document.querySelectorAll('.msg').length === 2, null, 'restored messages')
  const seeds = await calls(again, 'switch_tab')
  assert.deepEqual(seeds.at(-1), { id: 't1', seed: [['Kept question', 'Kept answer']] })
  await again.close()
})

test('a failed command shows its own message', async () => {
  const page = await openPanel({ replies: { ...RETURNING, ask: { reject: 'The server is busy. Try again in a minute.' } } })
  await toHome(page)
  await page.fill('textarea[aria-label="Message"]', 'hello there')
  await page.press('textarea[aria-label="Message"]', 'Enter')
  await until(page, () => document.querySelector('.msg-error'), null, 'error card')
  assert.equal((await page.textContent('.msg-error .text')).trim(), 'The server is busy. Try again in a minute.')
  await page.close()
})

test('the intro ends by itself after 24 s once speech is over', async () => {
  const page = await openPanel({
    replies: { get_config: { value: { introSeen: false } }, set_prefs: { value: { introSeen: true } } },
    storage: SEEN,
  })
  await page.clock.runFor(1000)
  await until(page, () => document.querySelector('.intro'), null, 'intro')
  await page.clock.runFor(20_500)
  assert.equal(await page.textContent('.intro h1'), 'Keep your streak going')
  assert.equal((await page.evaluate(() => window.__spoken)).length, 1, 'the introduction is spoken once')
  await page.clock.runFor(3_600)
  await until(page, () => document.querySelector('.composer'), null, 'home')
  assert.deepEqual(await calls(page, 'set_prefs'), [{ prefs: { introSeen: true } }])
  await page.close()
})

test('get_config is retried until it answers; unreadable storage counts the tour as seen', async () => {
  const page = await openPanel({ failFirst: { get_config: 15 }, brokenStorage: true, storage: {} })
  await page.clock.runFor(1000)
  assert.equal(await page.locator('.splash').count(), 1, 'still retrying')
  await page.clock.runFor(1200)
  await until(page, () => document.querySelector('.composer'), null, 'home')
  assert.equal((await calls(page, 'get_config')).length, 16)
  await page.clock.runFor(1000)
  assert.equal(await page.locator('.tour').count(), 0)
  await page.close()
})

test('the tour: a click outside the card goes on, a missing control gets no ring', async () => {
  const page = await openPanel({ storage: {} })
  await toHome(page)
  await page.clock.runFor(450)
  await until(page, () => document.querySelector('.tour'), null, 'tour')
  await page.mouse.click(5, 700)
  assert.equal(await page.textContent('.tour .count'), '2 / 16')
  await page.click('.tour-card button:has-text("Back")')
  assert.equal(await page.textContent('.tour .count'), '1 / 16')
  assert.equal(await page.locator('.ring').count(), 0)
  await page.setViewportSize({ width: 420, height: 400 })
  for (let i = 0; i < 15; i++) await page.keyboard.press('ArrowRight')
  assert.equal(await page.textContent('.tour-card .primary'), 'Mula · Start')
  await page.keyboard.press('Enter')
  assert.equal(await page.locator('.tour').count(), 0)
  assert.equal(await page.evaluate(() => localStorage.getItem('qev.tourSeen')), '1')
  await page.close()
})

test('the daily card comes 3 s after start and starts its question', async () => {
  const card = { title: 'Finish the essay', items: ['Outline', 'Draft'], ask: 'Help me finish my essay.', why: 'You asked about essays.' }
  const page = await openPanel({ replies: { get_config: { value: { introSeen: true, daily: true } }, daily_card: { value: card } } })
  await toHome(page)
  await page.clock.runFor(3100)
  await until(page, () => document.querySelector('.msg-daily'), null, 'daily card')
  assert.deepEqual(await calls(page, 'daily_card'), [{ today: '2026-03-10', hour: 9 }])
  assert.match(await page.textContent('.msg-daily'), /Why you're seeing this: You asked about essays\./)
  await page.click('.msg-daily button:has-text("Start")')
  await until(page, () => window.__calls.some((c) => c.name === 'ask'), null, 'ask')
  assert.equal((await calls(page, 'ask'))[0].text, 'Help me finish my essay.')
  assert.equal(await page.locator('.msg-daily').count(), 0)
  await page.close()
})

test('a code card runs after the confirmation and shows the output', async () => {
  const page = await openPanel({ replies: { ...RETURNING, code_run: { value: { stdout: 'hi', stderr: '', code: null, opened: false } } } })
  await toHome(page)
  await fire(page, { type: 'code', file: 'hello.py', lang: 'python', content: 'print("hi")', warn: null })
  const dialogs = []
  page.on('dialog', (d) => {
    dialogs.push(d.message())
    void d.accept()
  })
  await page.click('.msg-code button:has-text("Run")')
  // No exit code: a signal ended the program (the time limit is a refusal of its own).
  await until(
    page,
    () => document.querySelector('.msg-code .out.failed')?.textContent === 'hi\nStopped before it finished.',
    null,
    'run output',
  )
  assert.equal(
    dialogs[0],
    'Run hello.py on this computer?\nIt runs in your Documents › Mentovo Sandbox folder for up to 20 seconds. Only run code you are happy with.',
  )
  assert.deepEqual(await calls(page, 'code_run'), [{ file: 'hello.py' }])
  await page.close()
})

test('the error reporter sends at most 10 reports per page load', async () => {
  const page = await openPanel({ quiet: true })
  await toHome(page)
  await page.evaluate(() => {
    for (let i = 0; i < 3; i++) Promise.reject(new Error(`late ${i}`))
  })
  await new Promise((r) => setTimeout(r, 100))
  await page.evaluate(() => {
    for (let i = 0; i < 12; i++) {
      const s = document.createElement('script')
      s.textContent = `throw new Error('boom ${i}')`
      document.body.appendChild(s)
    }
  })
  await new Promise((r) => setTimeout(r, 100))
  const reports = await calls(page, 'report_error')
  assert.equal(reports.length, 10)
  assert.equal(reports[0].place, 'panel')
  assert.ok(
    reports.some((r) => /^Uncaught Error: boom 0 @ [^ ]*:1$/.test(r.msg)),
    reports.map((r) => r.msg).join('|'),
  )
  assert.ok(reports.some((r) => r.msg === 'unhandled: late 0'))
  await page.close()
})

test('reduced motion cuts transitions to near zero', async () => {
  const page = await openPanel()
  await page.emulateMedia({ reducedMotion: 'reduce' })
  await toHome(page)
  const seconds = await page.evaluate(() => parseFloat(getComputedStyle(document.querySelector('.composer button')).transitionDuration))
  assert.ok(seconds <= 0.01, `transition ${seconds}s`)
  await page.close()
})

await run(async () => {
  await browser.close()
  site.close()
})
