// The desktop's panel and a scripted phone, two Chromium pages, joined over
// WebRTC with the offer and answer carried by the program's own phone
// commands (a probe on a fake desktop) and the stand-in server's signalling
// store. A phone paired by its code drives the remote; one forgotten on the
// desktop is refused.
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
    const req = request(
      `${base}/phone/rtc`,
      { method: 'POST', ca: caText, headers: { 'content-type': 'application/json', 'x-api-key': 'phone' } },
      (res) => {
        let text = ''
        res.on('data', (c) => (text += c))
        res.on('end', () => ok(JSON.parse(text || '{}')))
      },
    )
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

// The program's phone commands go to the probe; while `__forgetFails` is
// set, the server's forget is out of reach.
function relayPhoneCommands() {
  const invoke = window.__mentovo.invoke
  window.__mentovo.invoke = (name, args) => {
    if (!['phone_pair', 'phone_rtc'].includes(name)) return invoke(name, args)
    window.__calls.push({ name, args: JSON.parse(JSON.stringify(args ?? {})) })
    if (window.__forgetFails && args?.body?.action === 'forget') return Promise.reject(new Error("Can't reach Mentovo's server (timeout)."))
    return window.__program(name, args ?? {}).then((r) => ('error' in r ? Promise.reject(new Error(r.error)) : r.value))
  }
}

// The phone: answers the offer and keeps what it hears.
async function phoneAnswer(offer) {
  const pc = new RTCPeerConnection({ iceServers: [] })
  window.__pc = pc
  window.__heard = []
  pc.ondatachannel = (ev) => {
    window.__ch = ev.channel
    ev.channel.onmessage = (m) => window.__heard.push(JSON.parse(m.data))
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

async function openDesk() {
  const desk = await context.newPage()
  desk.on('pageerror', (e) => console.error('page error:', e.message))
  await desk.exposeFunction('__program', program)
  await desk.addInitScript(bridgeStub, {
    replies: { get_config: { value: { introSeen: true } } },
    storage: { 'qev.tourSeen': '1', 'qev.phoneAuto': 'off' },
  })
  await desk.addInitScript(relayPhoneCommands)
  await desk.goto(`${site.url}/panel.html`)
  await until(desk, () => window.__qevRemote, null, 'the remote', 10_000)
  return desk
}

// The phone pairs the way a user does it by hand: the code the desktop
// shows, typed on the phone page.
async function pairByCode(name) {
  const pairing = (await program('phone_pair', {})).value
  assert.match(pairing.code, /^\d{6}$/)
  assert.equal(pairing.key, undefined, 'nothing but the code is needed')
  const { device } = await phoneCall({ action: 'claim', code: pairing.code, name })
  assert.ok(device)
  return device
}

// The desktop starts the remote; the phone fetches the offer from the
// server and answers it there.
async function startAndAnswer(desk, phone, device) {
  await desk.evaluate(() => void window.__qevRemote.start())
  let offer = {}
  const end = Date.now() + 15_000
  while (!offer.sdp && Date.now() < end) {
    await new Promise((r) => setTimeout(r, 100))
    offer = await phoneCall({ action: 'fetch', device, kind: 'remote' })
  }
  assert.ok(offer.sdp, 'the desktop offer reached the server')
  const answer = await phone.evaluate(phoneAnswer, offer.sdp)
  await phoneCall({ action: 'answer', device, id: offer.id, sdp: answer })
}

async function openPhone() {
  const phone = await context.newPage()
  await phone.route('**/phone-test', (r) => r.fulfill({ contentType: 'text/html', body: '<!doctype html><title>phone</title>' }))
  await phone.goto(`${site.url}/phone-test`)
  return phone
}

test('a phone paired by code connects, moves, presses keys, types, and a dropped drag is released', async () => {
  const desk = await openDesk()
  const phone = await openPhone()
  await startAndAnswer(desk, phone, await pairByCode('Typed-in phone'))
  await until(desk, () => window.__qevRemote.state === 'on', null, 'the remote on', 20_000)
  await until(phone, () => window.__heard.some((m) => m.t === 'sens'), null, 'the speed sent to the phone')
  assert.deepEqual(await phone.evaluate(() => window.__heard), [
    { t: 'mode', hands: false },
    { t: 'sens', v: 1 },
  ])
  const signalled = await desk.evaluate(() => window.__calls.filter((c) => c.name === 'phone_rtc').map((c) => c.args.body.action))
  assert.deepEqual(signalled.slice(0, 2), ['clear', 'offer'])
  assert.deepEqual(signalled.slice(-2), ['poll', 'devices'])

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
  await phone.close()
  await desk.close()
})

test('a phone forgotten on the desktop is dropped at once and refused when it answers again, while the server has not heard', async () => {
  const desk = await openDesk()
  const phone = await openPhone()
  const device = await pairByCode('Forgotten phone')
  await startAndAnswer(desk, phone, device)
  await until(desk, () => window.__qevRemote.state === 'on', null, 'the remote on', 20_000)

  await desk.evaluate(() => (window.__forgetFails = true))
  await desk.click('button[aria-label="Settings"]')
  await desk.click('.tab-strip [role="tab"]:has-text("Devices")')
  await desk.click('button[aria-label="Forget Forgotten phone"]')
  await until(desk, () => window.__qevRemote.state === 'error', null, 'the connected phone dropped')
  await until(phone, () => window.__ch.readyState !== 'open', null, 'the channel closed', 15_000)
  await send(phone, { t: 'act', a: 'click' }).catch(() => undefined)
  const forgets = await desk.evaluate(() => window.__calls.filter((c) => c.args.body?.action === 'forget').length)
  assert.equal(forgets, 1, 'the server was asked, and could not be reached')

  // Still trusted by the server, the phone answers the next offer.
  await startAndAnswer(desk, phone, device)
  await until(desk, () => window.__qevRemote.state === 'error', null, 'the phone refused', 20_000)
  await until(
    desk,
    () => document.querySelector('.phone-section [role="status"]')?.textContent.includes('forgotten here'),
    null,
    'the reason shown',
  )
  assert.notEqual(await phone.evaluate(() => window.__pc.connectionState), 'connected')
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
