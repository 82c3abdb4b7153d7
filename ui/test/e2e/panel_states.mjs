// The panel tells the truth about what runs, in Chromium with a stubbed
// bridge: a failed do-it run is not called done, nothing stays "Thinking…"
// after a run, new cards and a restored chat are scrolled into view, a first
// guide step already in the answer adds no card, a run's last words are
// spoken only with its card, and the "Do it for me" chip waits while busy.
import assert from 'node:assert/strict'
import { bridgeStub, launch, serve, suite, until } from './harness.mjs'

const site = await serve(process.env.MENTOVO_DIST || new URL('../../dist', import.meta.url).pathname)
const browser = await launch()
const SEEN = { 'qev.tourSeen': '1' }

const fire = (page, ...events) => page.evaluate((evs) => evs.forEach((e) => window.__fire(e)), events)
const texts = (page, sel) => page.evaluate((s) => [...document.querySelectorAll(s)].map((e) => e.textContent.trim()), sel)
const calls = (page, name) => page.evaluate((n) => window.__calls.filter((c) => c.name === n).map((c) => c.args), name)

async function openPanel({ speak = false, storage = SEEN } = {}) {
  const page = await browser.context.newPage()
  page.on('pageerror', (e) => console.error('page error:', e.message))
  const replies = { get_config: { value: { introSeen: true, speak, seeScreen: true } } }
  await page.addInitScript(bridgeStub, { replies, storage })
  await page.goto(`${site.url}/panel.html`)
  await until(page, () => document.querySelector('.composer'), null, 'home view', 10_000)
  return page
}

async function ask(page, text) {
  await page.fill('textarea[aria-label="Message"]', text)
  await page.press('textarea[aria-label="Message"]', 'Enter')
  await until(page, (t) => window.__calls.some((c) => c.name === 'ask' && c.args.text.endsWith(t)), text, `ask "${text}"`)
}

// Whether the last element matching the selector lies wholly inside the
// message list's visible part.
function lastInView(sel) {
  const list = document.querySelector('.messages')
  const all = document.querySelectorAll(sel)
  const el = all[all.length - 1]
  if (!list || !el) return false
  const l = list.getBoundingClientRect()
  const r = el.getBoundingClientRect()
  return r.top >= l.top - 1 && r.bottom <= l.bottom + 1
}

const scrollToTop = (page) => page.evaluate(() => (document.querySelector('.messages').scrollTop = 0))

// A long stored chat: the list scrolls.
function longChat() {
  const msgs = []
  for (let i = 1; i <= 30; i++)
    msgs.push({ role: 'user', text: `Question ${i}` }, { role: 'qev', text: `Answer ${i}.\n\nA second paragraph.` })
  return { ...SEEN, 'qev.tabs': JSON.stringify({ tabs: [{ id: 't1', title: 'Long', msgs }], active: 't1' }) }
}

const { test, run } = suite()

test('a failed do-it run is titled Stopped above its error, and the status goes', async () => {
  const page = await openPanel()
  await ask(page, 'Do it for me: open Files')
  assert.equal(await page.textContent('.status-text'), 'Thinking…')
  await fire(
    page,
    { type: 'turn' },
    { type: 'agent', state: 'start', goal: 'Open Files' },
    { type: 'agent', state: 'step', say: 'Looking at the screen' },
  )
  await until(page, () => document.querySelector('.msg-agent.run'), null, 'running card')
  await fire(page, { type: 'error', text: 'The server could not be reached.' }, { type: 'agent', state: 'end' })
  await until(page, () => !document.querySelector('.msg-agent.run'), null, 'card settled')
  assert.deepEqual(await texts(page, '.agent-head'), ['Stopped'])
  assert.equal(await page.locator('.msg-agent.done').count(), 0)
  const roles = await page.evaluate(() => [...document.querySelectorAll('.msg')].map((e) => e.className.match(/msg-(\w+)/)[1]))
  assert.deepEqual(roles.slice(-2), ['agent', 'error'])
  assert.equal(await page.locator('.statusline').count(), 0)
  await page.close()
})

test('after a successful run no "Thinking…" stays; the card says Done', async () => {
  const page = await openPanel()
  await ask(page, 'Do it for me: open Files')
  await fire(page, { type: 'turn' }, { type: 'status', text: 'Thinking…' }, { type: 'agent', state: 'start', goal: 'Open Files' })
  await fire(page, { type: 'agent', state: 'done', say: 'Files is open.' }, { type: 'agent', state: 'end' })
  await until(page, () => document.querySelector('.msg-agent.done'), null, 'done card')
  assert.deepEqual(await texts(page, '.agent-head'), ['Done'])
  await until(page, () => !document.querySelector('.statusline'), null, 'status line gone')
  await page.close()
})

test('a run that ends at its round limit is titled Stopped with its reason, never Done', async () => {
  const page = await openPanel()
  await ask(page, 'Do it for me: find a song')
  await fire(
    page,
    { type: 'turn' },
    { type: 'agent', state: 'start', goal: 'Find a song' },
    { type: 'agent', state: 'step', say: 'Looking at the screen' },
  )
  await fire(page, { type: 'agent', state: 'stopped', say: "I couldn't finish this in 30 steps." }, { type: 'agent', state: 'end' })
  await until(page, () => !document.querySelector('.msg-agent.run'), null, 'card settled')
  assert.deepEqual(await texts(page, '.agent-head'), ['Stopped'])
  assert.deepEqual(await texts(page, '.msg-agent .fin'), ["I couldn't finish this in 30 steps."])
  assert.equal(await page.locator('.msg-agent.done').count(), 0)
  await page.close()
})

test('a restored chat opens at its newest message; error and agent cards are scrolled into view', async () => {
  const page = await openPanel({ storage: longChat() })
  await until(page, () => document.querySelectorAll('.msg').length === 60, null, 'restored chat')
  await until(page, lastInView, '.msg', 'newest message in view')
  const scrollable = await page.evaluate(() => {
    const l = document.querySelector('.messages')
    return l.scrollHeight > l.clientHeight * 2
  })
  assert.ok(scrollable, 'the stored chat is longer than the list')

  for (const [what, events, sel] of [
    ['error card', [{ type: 'error', text: 'No network.' }], '.msg-error'],
    ['agent card', [{ type: 'agent', state: 'start', goal: 'Open Files' }], '.msg-agent'],
    ['agent step', [{ type: 'agent', state: 'step', say: 'Clicking Files' }], '.msg-agent li'],
  ]) {
    await scrollToTop(page)
    await fire(page, ...events)
    await until(page, lastInView, sel, `${what} in view`)
  }
  await page.close()
})

test('a first guide step already in the answer adds no step card but shows the bar', async () => {
  const page = await openPanel()
  await ask(page, 'how do I save this')
  await fire(
    page,
    { type: 'turn' },
    { type: 'say_delta', text: 'First, click File. Then choose Save.' },
    { type: 'step', index: 0, total: 2, say: 'click File.' },
  )
  await until(page, () => document.querySelector('.stepbar')?.textContent.includes('Step 1 of 2'), null, 'step bar')
  assert.equal(await page.locator('.msg-step').count(), 0)
  await fire(page, { type: 'step', index: 1, total: 2, say: 'Choose Save.' })
  await until(page, () => document.querySelectorAll('.msg-step').length === 1, null, 'second step card')
  await page.close()
})

test('a run’s last words are spoken only with its card', async () => {
  const page = await openPanel({ speak: true })
  await fire(
    page,
    { type: 'agent', state: 'stopped', say: 'Stopped.' },
    { type: 'agent', state: 'done', say: 'All done.' },
    { type: 'agent', state: 'ask', say: 'Your turn.' },
  )
  await fire(page, { type: 'note', text: 'Marker.' })
  await until(page, () => window.__spoken.includes('Marker.'), null, 'marker spoken')
  assert.deepEqual(await page.evaluate(() => window.__spoken), ['Marker.'])
  assert.equal(await page.locator('.msg-agent').count(), 0)
  await fire(
    page,
    { type: 'agent', state: 'start', goal: 'Open Files' },
    { type: 'agent', state: 'stopped', say: "Okay, I won't do that. Stopping here." },
  )
  await until(page, () => window.__spoken.includes("Okay, I won't do that. Stopping here."), null, 'final spoken')
  assert.deepEqual(await texts(page, '.agent-head'), ['Stopped'])
  await page.close()
})

test('"Do it for me" is disabled while busy and a press when free sends the question', async () => {
  const page = await openPanel()
  await ask(page, 'how do I change my wallpaper')
  await fire(page, { type: 'turn' }, { type: 'say_done', text: 'Open Settings, then Background.' }, { type: 'done', text: '' })
  const chip = page.locator('.offer button', { hasText: 'Do it for me' })
  await until(page, () => document.querySelector('.offer'), null, 'offer')
  assert.equal(await chip.isDisabled(), false)

  await ask(page, 'what is a wallpaper')
  assert.equal(await chip.isDisabled(), true, 'disabled while an answer runs')
  await chip.click({ force: true })
  assert.equal((await calls(page, 'ask')).length, 2, 'a disabled chip asks nothing')
  await fire(page, { type: 'turn' }, { type: 'say_done', text: 'A background picture.' }, { type: 'done', text: '' })
  await until(page, () => !document.querySelector('.offer button.primary').disabled, null, 'chip enabled again')
  await chip.click()
  await until(page, () => window.__calls.filter((c) => c.name === 'ask').length === 3, null, 'do-it ask')
  assert.equal((await calls(page, 'ask'))[2].text, 'Do it for me: how do I change my wallpaper')
  assert.equal(await page.locator('.offer').count(), 0)
  await page.close()
})

test('the bot team opens from the header and leads back to the chat', async () => {
  const page = await openPanel()
  await page.click('button[aria-label="QevBots"]')
  await until(page, () => document.querySelector('.bots-view'), null, 'bots view')
  assert.match(await page.textContent('.bots-view'), /No bots yet/)
  await page.click('.bots-view button[aria-label="Close"]')
  await until(page, () => document.querySelector('.composer'), null, 'back home')
  await page.close()
})

await run(async () => {
  await browser.close()
  await site.close()
})
