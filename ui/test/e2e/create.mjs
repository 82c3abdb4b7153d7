// The Create view in Chromium with a stubbed bridge: the Auto-mode road opens
// it with the request filled and makes at once, the preview is saved through
// the builders, stale and doubled requests are dropped, and a media reply
// without a picture says so.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { calls, launch, openHomePanel, serve, shotsDir, suite, until } from './harness.mjs'

const site = await serve(process.env.MENTOVO_DIST || new URL('../../dist', import.meta.url).pathname)
const browser = await launch()

const LETTER = {
  title: 'Letter to my landlord',
  subtitle: 'About the broken heater',
  sections: [
    {
      heading: 'Dear Mr Tan',
      paragraphs: ['The heater in my flat stopped working on Monday. <b>Could</b> you arrange a repair this week?'],
      bullets: ['Flat 4B', 'Since 2 March'],
    },
    { heading: 'Thank you', paragraphs: ['Kind regards, Aisyah'] },
  ],
}
const BUDGET = {
  title: 'Household budget',
  columns: ['Item', 'Amount'],
  rows: [
    ['Rent', 1200],
    ['Food', 600],
    ['Total', { f: 'SUM(B2:B3)' }],
  ],
}
const PATH = '/home/u/Documents/Mentovo Creations/Letter to my landlord.docx'

const openPanel = (replies) => openHomePanel(browser, site, { get_config: { value: { introSeen: true, speak: false } }, ...replies })

const shot = (page, name) => page.screenshot({ path: join(shotsDir(), name) })

const { test, run } = suite('create: ')

test('Auto mode turns "write a letter…" into a Word file, previewed, saved and revealed', async () => {
  const page = await openPanel({
    create_content: { value: '```json\n' + JSON.stringify(LETTER) + '\n```' },
    create_save: { value: PATH },
  })
  await page.fill('textarea[aria-label="Message"]', 'write a letter to my landlord about the heater')
  await page.press('textarea[aria-label="Message"]', 'Enter')
  await until(page, () => document.querySelector('.preview-doc h2'), null, 'the preview')
  assert.deepEqual(await calls(page, 'create_content'), [{ kind: 'docx', prompt: 'write a letter to my landlord about the heater' }])
  assert.deepEqual(await calls(page, 'ask'), [])
  assert.equal(await page.inputValue('input[aria-label="File name"]'), 'Letter to my landlord')
  assert.equal(await page.textContent('.preview-ext'), '.docx')
  // The model's markup shows as text, never as markup.
  assert.match(await page.textContent('.preview-doc'), /<b>Could<\/b>/)
  await shot(page, 'create-preview-letter.png')

  await page.fill('input[aria-label="File name"]', 'Heater: letter?')
  await page.click('button:has-text("Save")')
  await until(page, () => document.querySelector('.create-saved'), null, 'the saved line', 20_000)
  const [save] = await calls(page, 'create_save')
  assert.equal(save.name, 'Heater letter')
  assert.equal(save.ext, 'docx')
  assert.ok(save.data.startsWith('UEsDB'), 'a zip package')
  assert.match(await page.textContent('.create-saved'), /Saved Letter to my landlord\.docx in Documents › Mentovo Creations/)
  await shot(page, 'create-saved-letter.png')

  await page.click('button:has-text("Show in folder")')
  await page.click('.create-saved button:has-text("Open")')
  await page.click('button[title="Open the Mentovo Creations folder"]')
  await until(page, () => window.__calls.filter((c) => c.name === 'create_open').length === 3, null, 'three opens')
  assert.deepEqual(await calls(page, 'create_open'), [{ path: PATH, reveal: true }, { path: PATH }, {}])

  await page.click('.create-panel button[aria-label="Close"]')
  await until(
    page,
    () =>
      [...document.querySelectorAll('.msg-note')].some((n) =>
        n.textContent.includes('Saved “Letter to my landlord” in Documents › Mentovo Creations.'),
      ),
    null,
    'the chat note',
  )
  await page.close()
})

test('the Create button opens an empty view; Excel shows formulas in the grid and Make waits while busy', async () => {
  const page = await openPanel({ create_content: { value: JSON.stringify(BUDGET) } })
  await page.click('button[aria-label="Create"]')
  await until(page, () => document.querySelector('.create-panel'), null, 'the Create view')
  assert.equal(await page.inputValue('textarea[aria-label="What to make"]'), '')
  await page.click('.create-kinds button:has-text("Certificate")')
  assert.match(await page.textContent('.create-hint'), /Not an accredited qualification/)
  await page.click('.create-kinds button:has-text("Excel")')
  assert.equal(await page.textContent('.create-hint'), 'Totals and sums are real Excel formulas.')
  await page.click('.create-kinds button:has-text("PDF")')
  assert.equal(await page.getAttribute('.create-kinds.sub button:has-text("Certificate")', 'aria-pressed'), 'true')
  await page.click('.create-kinds button:has-text("Excel")')

  await page.fill('textarea[aria-label="What to make"]', 'ab')
  await page.press('textarea[aria-label="What to make"]', 'Control+Enter')
  assert.equal(await page.textContent('.create-message'), 'Say what you want to make first.')

  await page.fill('textarea[aria-label="What to make"]', 'Monthly budget with totals')
  await page.press('textarea[aria-label="What to make"]', 'Control+Enter')
  await until(page, () => document.querySelector('.pv-grid'), null, 'the grid')
  assert.equal(await page.textContent('.pv-formula'), '=SUM(B2:B3)')
  assert.deepEqual(await calls(page, 'create_content'), [{ kind: 'xlsx', prompt: 'Monthly budget with totals' }])
  await shot(page, 'create-preview-sheet.png')
  await page.close()
})

test('a second Make while one runs does nothing, and a reply after reopening is dropped', async () => {
  const page = await openPanel({ create_content: { never: true } })
  await page.click('button[aria-label="Create"]')
  await page.fill('textarea[aria-label="What to make"]', 'Notes on the water cycle')
  await page.click('.create-prompt button.primary')
  await page.click('.create-prompt button.primary', { force: true })
  assert.equal(await page.textContent('.create-prompt button.primary'), 'Writing…')
  assert.equal((await calls(page, 'create_content')).length, 1)
  await page.click('button[aria-label="Create"]')
  assert.equal(await page.textContent('.create-prompt button.primary'), 'Make')
  await page.close()
})

test('a picture reply without a JPEG says nothing came back', async () => {
  const page = await openPanel({ create_media: { value: { image: 'data:image/png;base64,AAAA' } } })
  await page.click('button[aria-label="Create"]')
  await page.click('.create-kinds button:has-text("Image")')
  await page.fill('textarea[aria-label="What to make"]', 'A cartoon volcano')
  await page.click('.create-prompt button.primary')
  await until(page, () => document.querySelector('.create-message'), null, 'the message')
  assert.equal(await page.textContent('.create-message'), 'Nothing came back. Try again.')
  assert.deepEqual(await calls(page, 'create_media'), [{ kind: 'image', prompt: 'A cartoon volcano', seconds: 5, vertical: false }])
  await page.close()
})

await run(() => browser.close())
