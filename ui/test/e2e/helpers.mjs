// The Helpers view in Chromium with a stubbed bridge: a job cut off by a
// restart shows as stopped, a fourth job waits its turn, and a finished job
// tells the chat, opens its sources and becomes a file through Create.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { calls, launch, openPanelView, serve, shotsDir, suite, until } from './harness.mjs'

const site = await serve(process.env.MENTOVO_DIST || new URL('../../dist', import.meta.url).pathname)
const browser = await launch()

const openHelpers = (replies, storage = {}) => openPanelView(browser, site, { button: 'Helpers', view: '.helpers-view', replies, storage })

const statuses = (page) => page.evaluate(() => [...document.querySelectorAll('.job-status')].map((e) => e.textContent.trim()))

async function start(page, text) {
  await page.fill('textarea[aria-label="Helper job"]', text)
  await page.press('textarea[aria-label="Helper job"]', 'Control+Enter')
}

const { test, run } = suite('helpers: ')

test('a job running when the panel closed shows as stopped and can run again', async () => {
  const stored = [{ id: 'k1', kind: 'write', state: 'run', prompt: 'Email to my lecturer', title: 'Email to my lecturer', at: 1 }]
  const page = await openHelpers({ helper_run: { never: true } }, { 'qev.helpers': JSON.stringify(stored) })
  assert.deepEqual(await statuses(page), ['Write · stopped'])
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('qev.helpers')))[0].state, 'error')
  await page.click('.job-head')
  assert.equal(await page.textContent('.job-body .create-message'), 'Mentovo was closed while this was running. Run it again.')
  await page.screenshot({ path: join(shotsDir(), 'helpers-stopped.png') })
  await page.click('button:has-text("Try again")')
  await until(page, () => window.__calls.some((c) => c.name === 'helper_run'), null, 'the rerun')
  assert.deepEqual(await statuses(page), ['Write · working…'])
  await page.close()
})

test('three jobs run at once and a fourth waits its turn', async () => {
  const page = await openHelpers({ helper_run: { never: true } })
  await start(page, 'ab')
  assert.equal(await page.textContent('.helper-form .create-message'), 'Tell the helper what to do.')
  for (const p of ['Plan one', 'Plan two', 'Plan three', 'Plan four']) await start(page, p)
  assert.deepEqual(await statuses(page), [
    'Research · waiting its turn',
    'Research · working…',
    'Research · working…',
    'Research · working…',
  ])
  assert.equal((await calls(page, 'helper_run')).length, 3)
  assert.equal(await page.inputValue('textarea[aria-label="Helper job"]'), '')
  await page.screenshot({ path: join(shotsDir(), 'helpers-queue.png') })
  await page.close()
})

test('a finished job tells the chat, opens its sources and can become a Word file', async () => {
  const sources = Array.from({ length: 10 }, (_, i) => ({ url: `https://shop${i}.example/laptops`, title: i ? `Shop ${i}` : '' }))
  const page = await openHelpers({ helper_run: { value: { text: 'Three good laptops under RM3,000.', sources } } })
  await start(page, 'Best laptops for students\nunder RM3,000')
  await until(page, () => document.querySelector('.job-done'), null, 'the finished job')
  assert.deepEqual(await statuses(page), ['Research · just now'])
  await page.click('.job-head')
  assert.equal(await page.textContent('.job-text'), 'Three good laptops under RM3,000.')
  assert.equal(await page.locator('.job-sources button').count(), 8)
  assert.equal((await page.textContent('.job-sources button')).trim(), 'https://shop0.example/laptops')
  await page.click('.job-sources button >> nth=1')
  assert.deepEqual(await calls(page, 'open_link'), [{ url: 'https://shop1.example/laptops' }])
  await page.screenshot({ path: join(shotsDir(), 'helpers-done.png') })
  assert.deepEqual(await page.evaluate(() => window.__spoken), ['Your helper is done.'])

  await page.click('button:has-text("Make it a file")')
  await until(page, () => document.querySelector('.create-panel:not(.helpers-view)'), null, 'the Create view')
  assert.equal(
    await page.inputValue('textarea[aria-label="What to make"]'),
    'Turn this into a well formatted document, keeping all the content:\n\nThree good laptops under RM3,000.',
  )
  assert.equal(await page.getAttribute('.create-kinds button:has-text("Word")', 'aria-pressed'), 'true')
  assert.deepEqual(await calls(page, 'create_content'), [])
  await page.click('.create-panel button[aria-label="Close"]')
  await until(
    page,
    () =>
      [...document.querySelectorAll('.msg-note')].some(
        (n) => n.textContent === 'Helper done: “Best laptops for students”. Open Helpers to see it.',
      ),
    null,
    'the chat note',
  )
  await page.close()
})

await run(() => browser.close())
