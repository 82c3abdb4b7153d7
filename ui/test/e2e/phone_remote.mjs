// The desktop's panel and a scripted phone, two Chromium pages, joined over
// WebRTC with the offer and answer carried by the program's own phone
// commands (a probe on a fake desktop) and the stand-in server's signalling
// store. The phone proves the pairing key, then drives the remote.
//
// Usage: node phone_remote.mjs STANDIN_BINARY PHONE_PROBE_BINARY
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { request } from 'node:https'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { createInterface } from 'node:readline'
import { chromium } from 'playwright-core'
import { bridgeStub, chromiumPath, serve, suite, until } from './harness.mjs'

const [standinBin, probeBin] = process.argv.slice(2)
const work = mkdtempSync(join(tmpdir(), 'mentovo-phone-'))

function firstLine(child) {
  return new Promise((ok, fail) => {
    createInterface({ input: child.stdout }).once('line', ok)
    child.once('exit', (code) => fail(new Error(`exited with ${code}`)))
  })
}

const standin = spawn(standinBin, ['--port', '0', '--state-dir', join(work, 'standin')], { stdio: ['ignore', 'pipe', 'inherit'] })
const [, base, ca] = (await firstLine(standin)).match(/^listening (\S+) ca=(\S+)$/)
const caText = readFileSync(ca)

// The program's phone commands, one call at a time.
const probe = spawn(probeBin, [base], { stdio: ['pipe', 'pipe', 'inherit'], env: { ...process.env, SSL_CERT_FILE: ca } })
const probeLines = createInterface({ input: probe.stdout })[Symbol.asyncIterator]()
let probeTurn = Promise.resolve()
function program(name, args) {
  const turn = probeTurn.then(async () => {
    probe.stdin.write(JSON.stringify({ name, args }) + '\n')
    return JSON.parse((await probeLines.next()).value)
  })
  probeTurn = turn.catch(() => undefined)
  return turn
}

// The phone page's own signalling calls, straight to the stand-in.
function phoneCall(body) {
  return new Promise((ok, fail) => {
    const req = request(`${base}/phone/rtc`, { method: 'POST', ca: caText, headers: { 'content-type': 'application/json', 'x-api-key': 'phone' } }, (res) => {
      let text = ''
      res.on('data', (c) => (text += c))
      res.on('end', () => ok(JSON.parse(text || '{}')))
    })
    req.on('error', fail)
    req.end(JSON.stringify(body))
  })
}

const site = await serve(new URL('../../dist', import.meta.url).pathname)
const profile = join(work, 'profile')
const context = await chromium.launchPersistentContext(profile, {
  executablePath: chromiumPath(),
  headless: true,
  viewport: { width: 420, height: 720 },
  // Plain host candidates: two pages of one browser find each other offline.
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-features=WebRtcHideLocalIpsWithMdns'],
})
const { test, run } = suite('phone remote: ')

function relayPhoneCommands() {
  const invoke = window.__mentovo.invoke
  window.__mentovo.invoke = (name, args) => {
    if (!['phone_pair', 'phone_rtc', 'phone_proof'].includes(name)) return invoke(name, args)
    window.__calls.push({ name, args: JSON.parse(JSON.stringify(args ?? {})) })
    return window.__program(name, args ?? {}).then((r) => ('error' in r ? Promise.reject(new Error(r.error)) : r.value))
  }
}

// The phone: answers the offer, proves the key when greeted, keeps what it hears.
async function phoneAnswer([offer, key]) {
  const pc = new RTCPeerConnection({ iceServers: [] })
  window.__pc = pc
  window.__heard = []
  const hex = (buf) => Array.from(new Uint8Array(buf), (b) => b.toString(16).padStart(2, '0')).join('')
  pc.ondatachannel = (ev) => {
    const ch = ev.channel
    window.__ch = ch
    ch.onmessage = async (m) => {
      const msg = JSON.parse(m.data)
      window.__heard.push(msg)
      if (msg.t !== 'hello') return
      const k = await crypto.subtle.importKey('raw', new TextEncoder().encode(key), { name: 'HMAC', hash: 'SHA-256' }, false, ['sign'])
      ch.send(JSON.stringify({ t: 'proof', mac: hex(await crypto.subtle.sign('HMAC', k, new TextEncoder().encode(msg.challenge))) }))
    }
  }
  await pc.setRemoteDescription({ type: 'offer', sdp: offer })
  await pc.setLocalDescription(await pc.createAnswer())
  await new Promise((done) => {
    if (pc.iceGatheringState === 'complete') done()
    pc.onicegatheringstatechange = () => pc.iceGatheringState === 'complete' && done()
    setTimeout(done, 3000)
  })
  return pc.localDescription.sdp
}

const inputs = (page) => page.evaluate(() => window.__calls.filter((c) => c.name === 'remote_input').map((c) => c.args))
const send = (phone, ...msgs) => phone.evaluate((ms) => ms.forEach((m) => window.__ch.send(JSON.stringify(m))), msgs)

// The desktop panel starts the remote; the phone, paired by code, answers
// its offer and greets it with a proof made from `key` (the pairing key
// unless told otherwise).
async function connect(key) {
  const desk = await context.newPage()
  desk.on('pageerror', (e) => console.error('page error:', e.message))
  await desk.exposeFunction('__program', program)
  await desk.addInitScript(bridgeStub, { replies: { get_config: { value: { introSeen: true } } }, storage: { 'qev.tourSeen': '1', 'qev.phoneAuto': 'off' } })
  await desk.addInitScript(relayPhoneCommands)
  await desk.goto(`${site.url}/panel.html`)
  await until(desk, () => window.__qevRemote, null, 'the remote', 10_000)

  const pairing = (await program('phone_pair', {})).value
  assert.match(pairing.code, /^\d{6}$/)
  const { device } = await phoneCall({ action: 'claim', code: pairing.code, name: 'Test phone' })
  assert.ok(device)

  await desk.evaluate(() => void window.__qevRemote.start())
  let offer = {}
  const end = Date.now() + 15_000
  while (!offer.sdp && Date.now() < end) {
    await new Promise((r) => setTimeout(r, 100))
    offer = await phoneCall({ action: 'fetch', device, kind: 'remote' })
  }
  assert.ok(offer.sdp, 'the desktop offer reached the server')
  const phone = await context.newPage()
  await phone.route('**/phone-test', (r) => r.fulfill({ contentType: 'text/html', body: '<!doctype html><title>phone</title>' }))
  await phone.goto(`${site.url}/phone-test`)
  const answer = await phone.evaluate(phoneAnswer, [offer.sdp, key ?? pairing.key])
  await phoneCall({ action: 'answer', device, id: offer.id, sdp: answer })
  return { desk, phone }
}

test('a paired phone connects, proves its key, moves, presses keys, types, and a dropped drag is released', async () => {
  const { desk, phone } = await connect()
  await until(desk, () => window.__qevRemote.state === 'on', null, 'the remote on', 20_000)
  await until(phone, () => window.__heard.some((m) => m.t === 'sens'), null, 'the speed sent to the phone')
  assert.deepEqual((await phone.evaluate(() => window.__heard)).slice(1), [{ t: 'mode', hands: false }, { t: 'sens', v: 1 }])
  const signalled = (await desk.evaluate(() => window.__calls.filter((c) => c.name === 'phone_rtc').map((c) => c.args.body.action)))
  assert.deepEqual(signalled.slice(0, 2), ['clear', 'offer'])
  assert.equal(signalled.at(-1), 'poll')

  await send(phone, { t: 'move', dx: 500, dy: -3 })
  await until(desk, () => window.__calls.some((c) => c.name === 'remote_input'), null, 'the move')
  await send(phone, { t: 'key', k: 'Enter', n: 80 }, { t: 'key', k: 'F5' }, { t: 'text', s: 'x'.repeat(900) }, { t: 'act', a: 'down' })
  await until(desk, () => window.__calls.filter((c) => c.name === 'remote_input').length === 4, null, 'four inputs')
  await phone.evaluate(() => window.__pc.close())
  await until(desk, () => window.__qevRemote.state === 'off', null, 'the remote off after the drop', 15_000)
  await until(desk, () => window.__calls.filter((c) => c.name === 'remote_input').length === 5, null, 'the release')
  const sent = await inputs(desk)
  assert.deepEqual(sent[0], { act: 'move', dx: 800, dy: -3 * (1.6 + 0.25) })
  assert.deepEqual(sent.slice(1), [
    { act: 'key', text: 'Enter', n: 50 },
    { act: 'text', text: 'x'.repeat(500) },
    { act: 'down' },
    { act: 'up' },
  ])
  assert.equal(await desk.evaluate(() => window.__qevRemote.state), 'off')
  await phone.close()
  await desk.close()
})

test('a phone that cannot prove the pairing key is dropped before it controls anything', async () => {
  const { desk, phone } = await connect('a guessed key')
  await until(desk, () => window.__qevRemote.state === 'error', null, 'the remote refused', 20_000)
  await send(phone, { t: 'act', a: 'click' }).catch(() => undefined)
  await until(phone, () => window.__pc.connectionState !== 'connected' || window.__ch.readyState !== 'open', null, 'the channel closed', 15_000)
  assert.deepEqual(await inputs(desk), [])
  assert.ok(!(await phone.evaluate(() => window.__heard)).some((m) => m.t === 'mode'))
  await phone.close()
  await desk.close()
})

await run(async () => {
  await context.close()
  site.close()
  probe.stdin.end()
  standin.kill()
  rmSync(work, { recursive: true, force: true })
})
