// The panel's recorder in Chromium with a fake microphone that plays a
// spoken WAV made by espeak-ng: a held talk key records a real clip, which
// reaches the stubbed `transcribe` in the type the recorder used, and the
// transcript is asked as a question.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { bridgeStub, launchWithMicrophone, serve, suite, until } from './harness.mjs'

const work = mkdtempSync(join(tmpdir(), 'mentovo-voice-'))
const wav = join(work, 'speech.wav')
execFileSync('espeak-ng', ['-w', wav, 'Why is the sky blue?'])

const site = await serve(new URL('../../dist', import.meta.url).pathname)
const context = await launchWithMicrophone(join(work, 'profile'), wav, site.url)

const replies = {
  get_config: { value: { introSeen: true, speak: false } },
  transcribe: { value: 'Why is the sky blue?' },
}
const calls = (page, name) => page.evaluate((n) => window.__calls.filter((c) => c.name === n).map((c) => c.args), name)
const fire = (page, e) => page.evaluate((p) => window.__fire(p), e)

const { test, run } = suite()

test('a held talk key sends the spoken clip in its real type and asks the transcript', async () => {
  const page = await context.newPage()
  page.on('pageerror', (e) => console.error('page error:', e.message))
  await page.addInitScript(bridgeStub, { replies, storage: { 'qev.tourSeen': '1' } })
  await page.goto(`${site.url}/panel.html`)
  await until(page, () => document.querySelector('.composer'), null, 'home view', 10_000)

  await fire(page, { type: 'ptt', down: true })
  await until(page, () => document.querySelector('.statusline')?.textContent.includes('Listening. Release to ask.'), null, 'recording')
  // A silent input leaves every bar at its resting 0.25 scale.
  const raised = () =>
    [...document.querySelectorAll('.meter i')].some((b) => Number(/scaleY\(([\d.]+)\)/.exec(b.style.transform)?.[1] ?? 0) > 0.3)
  await until(page, raised, null, 'a live input level', 5000)
  await page.waitForTimeout(1500)
  await fire(page, { type: 'ptt', down: false })

  const sent = await until(page, () => window.__calls.find((c) => c.name === 'transcribe')?.args, null, 'transcribe', 5000)
  const recorded = await page.evaluate(() => ['audio/webm;codecs=opus', 'audio/webm'].find((t) => MediaRecorder.isTypeSupported(t)) ?? '')
  assert.equal(sent.mime, recorded.split(';')[0] || sent.mime)
  assert.match(sent.mime, /^audio\/[a-z0-9.+-]+$/)
  assert.ok(sent.seconds >= 1.4 && sent.seconds < 5, `seconds ${sent.seconds}`)
  const bytes = Buffer.from(sent.audio, 'base64')
  assert.equal(bytes.toString('base64'), sent.audio, 'standard padded base64')
  assert.ok(bytes.length > 1000, `clip of ${bytes.length} bytes`)
  if (sent.mime === 'audio/webm') assert.equal(bytes.subarray(0, 4).toString('hex'), '1a45dfa3', 'a WebM file')
  assert.equal('notes' in sent, false)

  await until(page, () => window.__calls.some((c) => c.name === 'ask'), null, 'the question')
  assert.equal((await calls(page, 'ask'))[0].text, 'Why is the sky blue?')
  assert.equal((await calls(page, 'warm_up')).length, 1)
  await page.close()
})

test('a press shorter than 0.4 s sends nothing', async () => {
  const page = await context.newPage()
  await page.addInitScript(bridgeStub, { replies, storage: { 'qev.tourSeen': '1' } })
  await page.goto(`${site.url}/panel.html`)
  await until(page, () => document.querySelector('.composer'), null, 'home view', 10_000)
  await fire(page, { type: 'dictate', down: true })
  await until(page, () => document.querySelector('.statusline')?.textContent.includes('Dictating. Release to type it.'), null, 'recording')
  await fire(page, { type: 'dictate', down: false })
  await page.waitForTimeout(1200)
  assert.deepEqual(await calls(page, 'dictate'), [])
  assert.equal(await page.locator('.statusline').count(), 0)
  await page.close()
})

await run(async () => {
  await context.close()
  site.close()
  rmSync(work, { recursive: true, force: true })
})
