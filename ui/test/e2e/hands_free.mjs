// Hands-free listening in Chromium, whose fake microphone plays a wake phrase
// spoken by espeak-ng: the listener cuts the utterance into a clip that goes
// through the real `listen_clip` command to the stand-in server, and the
// heard question is asked. Then an answer spoken in a server voice (the real
// `speak_natural`, audio from the stand-in) moves the mascot's mouth.
// Run by CTest with the path of mentovo-voice-bridge.
import assert from 'node:assert/strict'
import { execFileSync, spawn } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { createInterface } from 'node:readline'
import { bridgeStub, launchWithMicrophone, serve, suite, until } from './harness.mjs'

const bridgePath = process.argv[2]
if (!bridgePath) throw new Error('usage: node hands_free.mjs PATH_OF_mentovo-voice-bridge')

const TRANSCRIPTIONS = '/openai/v1/audio/transcriptions'
const QUESTION = 'What is the capital of France?'
const ANSWER = 'Paris is the capital of France.'

const work = mkdtempSync(join(tmpdir(), 'mentovo-handsfree-'))

function speak(text, file) {
  execFileSync('espeak-ng', ['-w', file, text])
  return readFileSync(file)
}

// The WAV with `seconds` of silence before and after its samples.
function padded(wav, seconds) {
  let at = 12
  let fmt = null
  let data = null
  while (at + 8 <= wav.length) {
    const id = wav.toString('ascii', at, at + 4)
    const size = Math.min(wav.readUInt32LE(at + 4), wav.length - at - 8)
    if (id === 'fmt ') fmt = wav.subarray(at + 8, at + 8 + size)
    if (id === 'data') data = wav.subarray(at + 8, at + 8 + size)
    at += 8 + size + (size % 2)
  }
  const rate = fmt.readUInt32LE(4)
  const blockAlign = fmt.readUInt16LE(12)
  const pad = Buffer.alloc(Math.round(seconds * rate) * blockAlign)
  const body = Buffer.concat([pad, data, pad])
  const head = Buffer.alloc(20)
  head.write('RIFF', 0, 'ascii')
  head.writeUInt32LE(4 + 8 + fmt.length + 8 + body.length, 4)
  head.write('WAVE', 8, 'ascii')
  head.write('fmt ', 12, 'ascii')
  head.writeUInt32LE(fmt.length, 16)
  const dataHead = Buffer.alloc(8)
  dataHead.write('data', 0, 'ascii')
  dataHead.writeUInt32LE(body.length, 4)
  return Buffer.concat([head, fmt, dataHead, body])
}

const micWav = join(work, 'wake.wav')
writeFileSync(micWav, padded(speak(`Hey Q E V. ${QUESTION}`, join(work, 'raw.wav')), 1.5))
const answerWav = speak(ANSWER, join(work, 'answer.wav'))

const scriptFile = join(work, 'script.json')
writeFileSync(
  scriptFile,
  JSON.stringify([
    { path: TRANSCRIPTIONS, reply: { json: { woke: true, text: QUESTION } } },
    { path: '/voice', reply: { content_type: 'audio/wav', chunks: [{ hex: answerWav.toString('hex') }] } },
  ]),
)

// The program's commands, one request at a time.
const bridge = spawn(bridgePath, [join(work, 'standin'), scriptFile], { stdio: ['pipe', 'pipe', 'inherit'] })
const waiting = []
createInterface({ input: bridge.stdout }).on('line', (line) => waiting.shift()?.(JSON.parse(line)))
const backend = (name, args) =>
  new Promise((resolve) => {
    waiting.push(resolve)
    bridge.stdin.write(JSON.stringify({ name, args }) + '\n')
  })

const site = await serve(new URL('../../dist', import.meta.url).pathname)
const context = await launchWithMicrophone(join(work, 'profile'), micWav, site.url)
await context.exposeFunction('__backend', backend)

async function openPanel(cfg) {
  const page = await context.newPage()
  page.on('pageerror', (e) => console.error('page error:', e.message))
  await page.addInitScript(bridgeStub, {
    replies: { get_config: { value: { introSeen: true, ...cfg } }, set_prefs: { value: { introSeen: true, ...cfg } } },
    storage: { 'qev.tourSeen': '1' },
    backend: ['listen_clip', 'speak_natural'],
  })
  await page.goto(`${site.url}/panel.html`)
  await until(page, () => document.querySelector('.composer'), null, 'home view', 10_000)
  return page
}

const { test, run } = suite('hands-free: ')

test('a spoken wake phrase asks the question through listen_clip', async () => {
  const page = await openPanel({ handsFree: true, speak: false })
  await until(page, () => document.querySelector('.hands-free[aria-pressed="true"]'), null, 'the listener on', 10_000)
  const asked = await until(page, () => window.__calls.find((c) => c.name === 'ask')?.args, null, 'the question', 30_000)
  assert.equal(asked.text, QUESTION)

  const clip = (await page.evaluate(() => window.__calls.filter((c) => c.name === 'listen_clip').map((c) => c.args)))[0]
  assert.equal(clip.wake, true)
  assert.ok(clip.seconds >= 1 && clip.seconds <= 20, `seconds ${clip.seconds}`)
  const sent = (await backend('requests', {})).value.filter((r) => r.path === TRANSCRIPTIONS)
  assert.equal(sent.length, 1)
  assert.equal(sent[0].headers['x-qev-wake'], '1')
  const file = sent[0].form.find((f) => f.name === 'file')
  assert.equal(file.type, clip.mime)
  assert.ok(file.length > 1000, `a clip of ${file.length} bytes`)
  await page.close()
})

test('an answer in a server voice moves the mouth', async () => {
  const page = await openPanel({ handsFree: false, speak: true })
  await page.evaluate((text) => window.__fire({ type: 'say_done', text }), ANSWER)
  const spoken = await until(page, () => window.__calls.find((c) => c.name === 'speak_natural')?.args, null, 'the sentence fetched')
  assert.deepEqual(spoken, { text: ANSWER, voice: 'Thalia' })
  const opened = () => window.__calls.some((c) => c.name === '__emit' && c.args.payload?.type === 'mouth' && c.args.payload.v > 0.06)
  await until(page, opened, null, 'an open mouth', 15_000)
  // The server voice spoke, not the browser's.
  assert.deepEqual(await page.evaluate(() => window.__spoken), [])
  await page.close()
})

await run(async () => {
  await context.close()
  site.close()
  bridge.stdin.end()
  rmSync(work, { recursive: true, force: true })
})
