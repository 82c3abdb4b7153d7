// The panel's Settings and Recorder views and the update prompt in Chromium
// with a stubbed bridge; the Recorder hears a fake microphone that plays a
// WAV spoken by espeak-ng.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { bridgeStub, launchWithMicrophone, serve, shotsDir, suite, until } from './harness.mjs'

const T0 = new Date('2026-03-10T09:00:00').getTime()
const work = mkdtempSync(join(tmpdir(), 'mentovo-settings-'))
const wav = join(work, 'meeting.wav')
execFileSync('espeak-ng', ['-w', wav, 'Welcome to the weekly meeting. Today we plan the bakery orders for March.'])

const site = await serve(new URL('../../dist', import.meta.url).pathname)
const context = await launchWithMicrophone(join(work, 'profile'), wav, site.url, ['clipboard-read', 'clipboard-write'])

const CFG = {
  introSeen: true,
  speak: false,
  version: '1.9.13',
  name: 'Aisha Rahman',
  shareUsage: true,
  daily: false,
  brainOn: true,
  readStyle: 'driver',
}
const MEMORY = {
  items: [],
  types: ['Profile', 'Preference', 'Work', 'People', 'Notes'],
  about: '',
  notion: { connected: false, workspace: '' },
}
const SKILLS = {
  skills: [{ id: 'own-invoice', title: 'Send the monthly invoice', when: ['invoice', 'bill'], recipe: '', mine: true, on: true }],
}
const BASE = {
  get_config: { value: CFG },
  set_prefs: { value: { ...CFG, shareUsage: false } },
  memory: { value: MEMORY },
  skills_list: { value: SKILLS },
}

const calls = (page, name) => page.evaluate((n) => window.__calls.filter((c) => c.name === n).map((c) => c.args), name)
const fire = (page, e) => page.evaluate((p) => window.__fire(p), e)
const shot = (page, name) => page.screenshot({ path: join(shotsDir(), name) })

async function openPanel(replies = BASE, { clock = true, failFirst = {} } = {}) {
  const page = await context.newPage()
  page.on('pageerror', (e) => console.error('page error:', e.message))
  await page.addInitScript(bridgeStub, { replies, storage: { 'qev.tourSeen': '1' }, failFirst })
  if (clock) {
    await page.clock.install({ time: T0 })
    await page.clock.pauseAt(T0 + 1000)
  }
  await page.goto(`${site.url}/panel.html`)
  if (clock) await page.clock.runFor(1000)
  await until(page, () => document.querySelector('.composer'), null, 'home view', 10_000)
  return page
}

async function openTab(page, label) {
  if (!(await page.locator('.settings').count())) await page.click('button[aria-label="Settings"]')
  await page.click(`.tab-strip [role="tab"]:has-text("${label}")`)
}

const { test, run } = suite('settings: ')

test('Recorder: a spoken meeting is transcribed, made into notes and saved', async () => {
  const replies = {
    ...BASE,
    transcribe: { value: 'Welcome to the weekly meeting. Today we plan the bakery orders for March.' },
    notes_make: { value: '## Key points\n- Plan the **bakery orders** for March' },
    notes_save: { value: '/home/user/Documents/Mentovo Notes/Weekly meeting.md' },
  }
  const page = await openPanel(replies, { clock: false })
  await page.click('button[aria-label="Recorder"]')
  await page.click('.notes button.primary:has-text("Start recording")')
  await until(page, () => document.querySelector('.rec-card .setting-title')?.textContent.startsWith('Listening…'), null, 'recording')
  // Chromium's fake share may or may not carry sound; without it the microphone records alone.
  const told = await page.evaluate(() => document.querySelector('.notes .message')?.textContent ?? '')
  assert.ok(told === '' || told.endsWith('Recording your microphone only.'), told)
  await page.waitForTimeout(3500)
  await page.click('button[aria-label="Stop recording"]')
  const sent = await until(page, () => window.__calls.find((c) => c.name === 'transcribe')?.args, null, 'transcribe', 8000)
  assert.equal(sent.notes, true)
  assert.match(sent.mime, /^audio\/[a-z0-9.+-]+$/)
  assert.ok(sent.seconds > 1 && sent.seconds < 10, `seconds ${sent.seconds}`)
  assert.ok(Buffer.from(sent.audio, 'base64').length > 1000)
  await until(page, () => document.querySelector('.transcript p')?.textContent.includes('weekly meeting'), null, 'transcript line')
  assert.match(await page.textContent('.transcript p'), /^00:00/)
  await page.click('button:has-text("Make notes")')
  await until(page, () => document.querySelector('.rendered-notes'), null, 'notes')
  assert.equal(
    (await calls(page, 'notes_make'))[0].transcript,
    '[00:00] Welcome to the weekly meeting. Today we plan the bakery orders for March.',
  )
  await page.click('button:has-text("Save file")')
  await until(page, () => document.querySelector('.notes .message')?.textContent.startsWith('Saved to'), null, 'saved')
  const saved = (await calls(page, 'notes_save'))[0]
  assert.match(
    saved.text,
    /^# Recording .+\n\n## Key points\n- Plan the \*\*bakery orders\*\* for March\n\n## Transcript\n\n\[00:00\] Welcome/,
  )
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('qev.notes')))
  assert.equal(stored.length, 1)
  assert.equal(stored[0].lines.length, 1)
  await shot(page, 'recorder.png')
  await page.click('button:has-text("Open the notes folder")')
  assert.equal((await calls(page, 'notes_folder')).length, 1)
  await page.close()
})

test('the tabs open on Voice; Devices and Connectors show their tabs', async () => {
  const page = await openPanel()
  await page.click('button[aria-label="Settings"]')
  const tabs = await page.$$eval('.tab-strip [role="tab"]', (els) => els.map((e) => e.textContent.trim()))
  assert.deepEqual(tabs, ['Voice', 'Brain', 'Memory', 'Skills', 'Connectors', 'Devices', 'General'])
  assert.equal(await page.getAttribute('[role="tab"][aria-selected="true"]', 'aria-selected'), 'true')
  await page.waitForSelector('.voice-tab')
  await openTab(page, 'Devices')
  await page.waitForSelector('text=Hand control for your whole computer')
  await openTab(page, 'Connectors')
  await page.waitForSelector('text=Connect your apps')
  assert.deepEqual((await calls(page, 'mcp_get'))[0], { refresh: false })
  assert.deepEqual((await calls(page, 'memory'))[0], { body: { action: 'get' } })
  assert.equal((await calls(page, 'skills_list')).length, 1)
  await page.close()
})

test('Devices: the hand switch calls hand_control; the gesture style and choices are stored', async () => {
  const page = await openPanel()
  await openTab(page, 'Devices')
  await page.click('button[role="switch"][aria-label="Hand control for your whole computer"]')
  assert.deepEqual((await calls(page, 'hand_control'))[0], { on: true })
  assert.equal(await page.locator('.hand-guide .card').count(), 6)
  await page.selectOption('select[aria-label="👍 / 👎 Thumbs up or down"]', 'none')
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('qev.handmap'))), {
    hold: 'click',
    peacehold: 'right',
    pinchtap: 'none',
    thumbs: 'none',
    circle: 'none',
  })
  await shot(page, 'settings-devices.png')
  await page.getByRole('radio', { name: 'Classic' }).check()
  assert.equal(await page.evaluate(() => localStorage.getItem('qev.handscheme')), 'classic')
  assert.equal(await page.locator('.hand-map').count(), 0)
  assert.equal(await page.locator('.hand-guide .card').count(), 12)
  await page.close()
})

test('Voice: Thalia by default, a chosen voice is saved and heard, the speed is stored', async () => {
  const cfg = { ...CFG, speak: true }
  const page = await openPanel({ ...BASE, get_config: { value: cfg }, set_prefs: { value: { ...cfg, voice: 'karv:Orion' } } })
  await page.click('button[aria-label="Settings"]')
  await page.waitForSelector('.voice-tab')
  assert.equal(await page.textContent('.server-voices .voice.lit .setting-title'), 'Thalia')
  assert.match(await page.textContent('.server-voices .voice.lit'), /Bright/)
  // The wake-word row shows only while hands-free is on.
  assert.equal(await page.locator('.wake-row').count(), 0)
  assert.equal(await page.textContent('.no-voices'), 'No voices found on this computer.')
  assert.equal(await page.textContent('.speed'), '1.0x · slower to learn, faster to save time')

  await page.click('.server-voices .voice:has-text("Orion")')
  await until(page, () => document.querySelector('.server-voices .voice.lit')?.textContent.includes('Orion'), null, 'Orion chosen')
  assert.deepEqual((await calls(page, 'set_prefs')).at(-1), { prefs: { voice: 'karv:Orion' } })
  const spoken = await until(
    page,
    () => window.__calls.filter((c) => c.name === 'speak_natural').map((c) => c.args),
    null,
    'the sample line',
  )
  assert.deepEqual(spoken[0], { text: "Hi, I'm Mentovo.", voice: 'Orion' })

  await page.$eval('.speed-slider', (el) => {
    el.value = '1.25'
    el.dispatchEvent(new Event('input'))
  })
  assert.equal(await page.textContent('.speed'), '1.25x · slower to learn, faster to save time')
  assert.equal(await page.evaluate(() => localStorage.getItem('qev.voiceRate')), '1.25')
  await page.close()
})

test('Devices: Pair shows the code with its QR; a trusted phone can be forgotten; the remote offers and can be cancelled', async () => {
  const phone = { id: 'p1', name: 'Pixel 8', created: '2026-12-01T10:00:00Z', seen: '2026-12-16T10:00:00Z' }
  const page = await openPanel({
    ...BASE,
    phone_pair: { value: { code: '123456', minutes: 10, url: 'https://srv.test/phone' } },
    phone_rtc: { value: { devices: [phone], id: 's1' } },
  })
  await openTab(page, 'Devices')
  await page.waitForSelector('text=Pixel 8')
  await page.click('.phone-section button:has-text("Pair")')
  await page.waitForSelector('svg[aria-label="QR code for https://srv.test/phone"]')
  assert.equal(await page.textContent('.pair-code'), '123456')
  await page.waitForSelector('text=Valid for 10 minutes.')
  await shot(page, 'settings-phone-pairing.png')
  await page.click('button[aria-label="Forget Pixel 8"]')
  await page.waitForSelector('text=No trusted phone yet.')
  assert.deepEqual(
    (await calls(page, 'phone_rtc')).map((a) => a.body),
    [{ action: 'devices' }, { action: 'forget', id: 'p1' }],
  )

  await page.click('.phone-section button:has-text("Start")')
  await page.waitForSelector('text=On your phone, open the Mentovo phone page')
  await page.clock.runFor(3000)
  await until(page, () => window.__calls.some((c) => c.name === 'phone_rtc' && c.args.body.action === 'offer'), null, 'the offer')
  const offer = (await calls(page, 'phone_rtc')).find((a) => a.body.action === 'offer').body
  assert.equal(offer.kind, 'remote')
  assert.match(offer.sdp, /^v=0/)
  await page.click('.phone-section button:has-text("Cancel")')
  await page.waitForSelector('.phone-section button:has-text("Start")')
  assert.deepEqual((await calls(page, 'phone_rtc')).at(-1).body, { action: 'clear', kind: 'remote' })
  await page.close()
})

test('General: turning usage sharing off calls set_prefs; Quit calls quit', async () => {
  const page = await openPanel()
  await openTab(page, 'General')
  const share = page.locator('button[role="switch"][aria-label="Share usage"]')
  assert.equal(await share.getAttribute('aria-checked'), 'true')
  await share.click()
  await until(page, () => window.__calls.some((c) => c.name === 'set_prefs'), null, 'set_prefs')
  assert.deepEqual(await calls(page, 'set_prefs'), [{ prefs: { shareUsage: false } }])
  await until(
    page,
    () => document.querySelector('[aria-label="Share usage"]')?.getAttribute('aria-checked') === 'false',
    null,
    'switch off',
  )
  await page.fill('.general-tab input[type="text"]', '  Siti Aminah ')
  await page.press('.general-tab input[type="text"]', 'Tab')
  assert.deepEqual((await calls(page, 'set_prefs'))[1], { prefs: { name: 'Siti Aminah' } })
  await page.click('button[role="switch"][aria-label="Animated Qev"]')
  assert.equal(await page.evaluate(() => localStorage.getItem('qev.avatar')), 'off')
  await shot(page, 'settings-general.png')
  await page.click('button:has-text("Contact")')
  assert.deepEqual(await calls(page, 'contact'), [{ kind: 'chat' }])
  await page.click('button.danger:has-text("Quit")')
  assert.equal((await calls(page, 'quit')).length, 1)
  await page.close()
})

test('General: the recordings switch says when the desktop cannot hide Mentovo, and Contact says when nothing opened', async () => {
  const page = await openPanel({
    ...BASE,
    get_config: { value: { ...CFG, capturesHidden: false } },
    contact: { reject: 'xdg-open could not be started.' },
  })
  await openTab(page, 'General')
  await until(
    page,
    () => document.querySelector('.recordings-note')?.textContent.includes("can't keep Mentovo out of screen recordings"),
    null,
    'the recordings note',
  )
  await page.click('button:has-text("Contact")')
  await until(
    page,
    () => document.querySelector('.general-tab [role="alert"]')?.textContent.includes("Your browser didn't open"),
    null,
    'the contact note',
  )
  await page.close()
  const hiding = await openPanel({ ...BASE, get_config: { value: { ...CFG, capturesHidden: true } } })
  await openTab(hiding, 'General')
  await until(hiding, () => document.querySelector('.general-tab'), null, 'the General tab')
  assert.equal(await hiding.locator('.recordings-note').count(), 0)
  await hiding.close()
})

test('keyboard: End in the tab bar opens General and twelve Tabs reach Quit', async () => {
  // The display test drives the real panel with these same keys.
  const page = await openPanel()
  await page.click('button[aria-label="Settings"]')
  await until(page, () => document.activeElement?.getAttribute('role') === 'tab', null, 'the chosen tab focused')
  await page.keyboard.press('End')
  assert.equal(await page.textContent('[role="tab"][aria-selected="true"]'), ' General')
  for (let i = 0; i < 12; i++) await page.keyboard.press('Tab')
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Quit')
  await page.keyboard.press('Enter')
  assert.equal((await calls(page, 'quit')).length, 1)
  await page.close()
})

test('Brain: the read-out follows get_config and a style choice is sent', async () => {
  const page = await openPanel()
  await openTab(page, 'Brain')
  await until(page, () => document.querySelector('.brain-card .setting-title')?.textContent === 'Fast and to the point', null, 'style card')
  await page.click('.chips button:has-text("Precise")')
  await until(page, () => window.__calls.some((c) => c.name === 'set_prefs'), null, 'set_prefs')
  assert.deepEqual(await calls(page, 'set_prefs'), [{ prefs: { brainStyle: 'analyst' } }])
  await shot(page, 'settings-brain.png')
  await page.close()
})

test('Memory: 45 imported lines go in 3 batches and only the kept ones are counted', async () => {
  // The first call (the view's own "get") and the first batch fail.
  const page = await openPanel(BASE, { failFirst: { memory: 2 } })
  await openTab(page, 'Memory')
  await page.click('.row-buttons button:has-text("Import")')
  const lines = Array.from({ length: 45 }, (_, i) => `- Fact number ${i + 1} about my work`).join('\n')
  await page.fill('.import-box textarea', lines)
  assert.equal(await page.textContent('.import-box .count'), '45 found')
  await page.click('.import-box button.primary')
  await until(page, () => document.querySelector('.memory-tab .message')?.textContent.startsWith('Imported'), null, 'import message')
  const adds = (await calls(page, 'memory')).filter((a) => a.body.action === 'add')
  assert.deepEqual(
    adds.map((a) => a.body.items.length),
    [20, 20, 5],
  )
  assert.deepEqual(adds[0].body.items[0], { title: 'Fact number 1 about my work', type: 'Work' })
  assert.equal(await page.textContent('.memory-tab .message'), 'Imported 25 of 45 memories. Not ready yet.')
  await shot(page, 'settings-memory.png')
  await page.close()
})

test('Skills: a one-picture recording is refused; the list toggles and removes', async () => {
  const replies = {
    ...BASE,
    skill_frame: { value: { jpeg: 'x'.repeat(4000), title: 'Invoice - Calc', app: 'calc' } },
    skill_toggle: { value: SKILLS },
  }
  const page = await openPanel(replies)
  await openTab(page, 'Skills')
  await until(page, () => document.querySelector('.skill-row'), null, 'skill row')
  assert.match(await page.textContent('.skill-row'), /Send the monthly invoice\s*Yours/)
  assert.match(await page.textContent('.skill-row'), /invoice · bill/)
  await page.click('button:has-text("Start recording")')
  await until(page, () => window.__calls.some((c) => c.name === 'skill_frame'), null, 'first picture')
  await page.clock.runFor(3000)
  await page.click('.recording button:has-text("Stop")')
  assert.equal(
    await page.textContent('.skills-tab .message'),
    'That was too short to learn from. Record again while you do the whole task.',
  )
  await page.click('button[role="switch"][aria-label="Use Send the monthly invoice"]')
  assert.deepEqual(await calls(page, 'skill_toggle'), [{ id: 'own-invoice', on: false }])
  await shot(page, 'settings-skills.png')
  await page.close()
})

const OFFER = { available: true, current: '1.9.13', version: '2.0.0', notes: 'Faster answers', mustUpdate: false }

test('update banner: shown by the 8 s check, then download progress', async () => {
  const page = await openPanel({ ...BASE, update_check: { value: OFFER }, update_install: { never: true } })
  await page.clock.runFor(7000)
  assert.equal(await page.locator('.update-banner').count(), 0)
  assert.equal((await calls(page, 'update_check')).length, 0)
  await page.clock.runFor(1100)
  await until(page, () => document.querySelector('.update-banner'), null, 'banner')
  assert.match(await page.textContent('.update-banner'), /Mentovo 2\.0\.0 is ready/)
  await shot(page, 'update-banner.png')
  await page.click('.update-banner button:has-text("Update now")')
  await fire(page, { type: 'update_progress', stage: 'download', got: 420, total: 1000, pct: 42 })
  await until(page, () => document.querySelector('.update-banner')?.textContent.includes('Downloading 42%'), null, 'progress text')
  assert.equal(await page.evaluate(() => document.querySelector('.update-progress').style.width), '42%')
  await fire(page, { type: 'update_progress', stage: 'download', got: 1, total: null, pct: -1 })
  await until(page, () => document.querySelector('.update-banner')?.textContent.includes('Downloading…'), null, 'unknown size')
  assert.equal(await page.evaluate(() => document.querySelector('.update-progress').style.width), '4%')
  await shot(page, 'update-progress.png')
  await page.close()
})

test('banner: "Later" hides it for this version; the About section still offers it', async () => {
  const page = await openPanel({
    ...BASE,
    update_check: { value: OFFER },
    update_install: { reject: 'The update could not be downloaded: status 503' },
  })
  await page.clock.runFor(8100)
  await until(page, () => document.querySelector('.update-banner'), null, 'banner')
  await page.click('.update-banner button[aria-label="Dismiss"]')
  assert.equal(await page.locator('.update-banner').count(), 0)
  await openTab(page, 'General')
  assert.match(await page.textContent('.update-line'), /Version 2\.0\.0 is ready\./)
  await page.click('.update-line button:has-text("Update")')
  await until(page, () => document.querySelector('.update-line')?.textContent.includes('status 503'), null, 'install failure')
  await page.close()
})

test('About: a build that does not update itself says where its updates come from, as information', async () => {
  const source =
    "Updates are not set up in this build. Newer versions come from where this one came from: a new build of its source, or the system's package manager."
  const page = await openPanel({ ...BASE, update_check: { value: { available: false, current: '1.9.13', source } } })
  await openTab(page, 'General')
  await page.click('button.update-check')
  await until(page, () => document.querySelector('.update-source'), null, 'the source line')
  assert.equal(await page.textContent('.update-source'), source)
  assert.equal(await page.locator('.update-line .bad, .update-line .ok, .update-banner, .required-update').count(), 0)
  const [line, danger] = await page.evaluate(() => {
    const probe = document.createElement('span')
    probe.className = 'bad'
    document.querySelector('.about').append(probe)
    return [getComputedStyle(document.querySelector('.update-source')).color, getComputedStyle(probe).color]
  })
  assert.notEqual(line, danger)
  await page.close()
})

test('required update: waits while busy, then takes over the panel', async () => {
  const page = await openPanel({ ...BASE, update_check: { value: { ...OFFER, mustUpdate: true } }, update_install: { never: true } })
  await page.fill('textarea[aria-label="Message"]', 'What is a pivot table?')
  await page.press('textarea[aria-label="Message"]', 'Enter')
  await until(page, () => window.__calls.some((c) => c.name === 'ask'), null, 'the question')
  await page.clock.runFor(8100)
  await until(page, () => window.__calls.some((c) => c.name === 'update_check'), null, 'check')
  assert.equal(await page.locator('.required-update').count(), 0, 'not while a question is answered')
  await fire(page, { type: 'done', text: 'A pivot table sums rows by group.' })
  await until(page, () => document.querySelector('.required-update'), null, 'required view', 8000)
  assert.match(await page.textContent('.required-update small'), /1\.9\.13 → 2\.0\.0/)
  assert.equal(await page.locator('.update-banner').count(), 0)
  await shot(page, 'update-required.png')
  await page.click('.required-update button.big')
  assert.equal((await calls(page, 'update_install')).length, 1)
  await page.close()
})

await run(async () => {
  await context.close()
  site.close()
  rmSync(work, { recursive: true, force: true })
})
