// The panel's agent views in Chromium with a stubbed bridge: an older
// confirm card is cancelled when a newer question arrives, Yes answers the
// newer question by its id, a cut card shows its whole text on request, and
// the step bar counts the steps and clears.
import assert from 'node:assert/strict'
import { calls, fire, launch, openHomePanel, serve, suite, until } from './harness.mjs'

const site = await serve(process.env.MENTOVO_DIST || new URL('../../dist', import.meta.url).pathname)
const browser = await launch()
const replies = { get_config: { value: { introSeen: true, speak: false, seeScreen: true } } }

const texts = (page, sel) => page.evaluate((s) => [...document.querySelectorAll(s)].map((e) => e.textContent.trim()), sel)
const openPanel = () => openHomePanel(browser, site, replies)

const { test, run } = suite()

test('a newer confirmation cancels the older card; Yes answers the newer by its id', async () => {
  const page = await openPanel()
  await fire(page, { type: 'agent', state: 'start', goal: 'Pay the bill' }, { type: 'confirm', text: 'Press Pay?', id: 'c1' })
  await until(
    page,
    () =>
      document.querySelectorAll('button.primary').length > 0 &&
      [...document.querySelectorAll('button')].some((b) => b.textContent.includes('Yes, go ahead')),
    null,
    'first card',
  )
  await fire(page, { type: 'confirm', text: 'Press Send?', id: 'c2' })
  await until(page, () => document.body.textContent.includes('Press Send?'), null, 'second card')
  assert.deepEqual(await texts(page, '.answered'), ['Cancelled'])
  const yes = page.locator('button', { hasText: 'Yes, go ahead' })
  assert.equal(await yes.count(), 1)
  await yes.click()
  await until(page, () => [...document.querySelectorAll('.answered')].some((e) => e.textContent.includes('Approved')), null, 'approved')
  assert.deepEqual(await calls(page, 'agent_confirm'), [{ ok: true, id: 'c2' }])
  await page.close()
})

test('a cut consent card shows all that will be sent when asked, and Yes answers it', async () => {
  const page = await openPanel()
  const whole = `Can I use the connector notes.add? It will send: {"text":"${'x'.repeat(300)}","to":"everyone"}`
  const cut = `${whole.slice(0, 210)}…`
  await fire(page, { type: 'confirm', text: cut, id: 'c3', whole })
  await until(
    page,
    () => [...document.querySelectorAll('.msg-confirm button')].some((b) => b.textContent.includes('Show all of it')),
    null,
    'show-all button',
  )
  const shown = () => page.evaluate(() => document.querySelector('.msg-confirm .text')?.textContent.trim())
  assert.equal(await shown(), cut)
  await page.locator('.msg-confirm button', { hasText: 'Show all of it' }).click()
  await until(page, (w) => document.querySelector('.msg-confirm .text')?.textContent.trim() === w, whole, 'the whole text')
  await page.locator('button', { hasText: 'Yes, go ahead' }).click()
  await until(page, () => document.querySelector('.answered')?.textContent.includes('Approved'), null, 'approved')
  assert.deepEqual(await calls(page, 'agent_confirm'), [{ ok: true, id: 'c3' }])
  await fire(page, { type: 'confirm', text: 'Press Pay?', id: 'c4' })
  await until(page, () => document.body.textContent.includes('Press Pay?'), null, 'uncut card')
  assert.equal(await page.locator('.msg-confirm', { hasText: 'Press Pay?' }).locator('button', { hasText: 'Show all' }).count(), 0)
  await page.close()
})

test('the step bar counts the steps and clears after the last', async () => {
  const page = await openPanel()
  await fire(page, { type: 'step', index: 0, total: 3, say: 'Click File.' })
  await until(page, () => document.querySelector('.stepbar')?.textContent.includes('Step 1 of 3'), null, 'step 1')
  await fire(page, { type: 'step', index: 1, total: 3, say: 'Click Save.' })
  await until(page, () => document.querySelector('.stepbar')?.textContent.includes('Step 2 of 3'), null, 'step 2')
  await fire(page, { type: 'guide_away', app: 'Files' })
  await until(page, () => document.querySelector('.stepbar em')?.textContent === 'Paused. Go back to continue.', null, 'paused')
  await fire(page, { type: 'guide_back' })
  await until(page, () => !document.querySelector('.stepbar em'), null, 'back')
  assert.equal(await page.locator('.stepbar button[aria-label="End guide"]').getAttribute('title'), 'End guide')
  await fire(page, { type: 'step', index: 2, total: 3, say: 'Done.' }, { type: 'done', text: '' })
  await until(page, () => !document.querySelector('.stepbar'), null, 'bar cleared')
  await page.close()
})

await run(async () => {
  await browser.close()
  await site.close()
})
