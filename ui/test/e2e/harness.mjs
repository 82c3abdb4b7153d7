import { createServer } from 'node:http'
import { mkdtempSync, readFileSync, rmSync, existsSync, mkdirSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { extname, join, normalize, resolve } from 'node:path'
import { execFileSync } from 'node:child_process'
import { chromium } from 'playwright-core'

const TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
}

export function serve(root) {
  const base = resolve(root)
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '')
    const file = join(base, path)
    if (!file.startsWith(base) || !existsSync(file)) {
      res.writeHead(404).end()
      return
    }
    res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file))
  })
  return new Promise((ok) =>
    server.listen(0, '127.0.0.1', () => ok({ url: `http://127.0.0.1:${server.address().port}`, close: () => server.close() })),
  )
}

export function chromiumPath() {
  for (const p of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) if (p && existsSync(p)) return p
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser']).toString().trim()
}

// With `webgl`, WebGL runs on the CPU (SwiftShader) instead of being off.
export async function launch({ webgl = false } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'mentovo-pages-'))
  const graphics = webgl ? ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'] : ['--disable-gpu']
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    viewport: { width: 420, height: 720 },
    args: [
      '--no-sandbox',
      ...graphics,
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--autoplay-policy=no-user-gesture-required',
    ],
  })
  return {
    context,
    close: async () => {
      await context.close()
      rmSync(profile, { recursive: true, force: true })
    },
  }
}

// A browser whose microphone plays the given WAV file, allowed for `origin`.
export async function launchWithMicrophone(profile, wav, origin, permissions = []) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    viewport: { width: 420, height: 720 },
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--autoplay-policy=no-user-gesture-required',
      '--use-fake-ui-for-media-stream',
      '--use-fake-device-for-media-stream',
      `--use-file-for-fake-audio-capture=${wav}`,
    ],
  })
  await context.grantPermissions(['microphone', ...permissions], { origin })
  return context
}

// The stand-in for the program's bridge, with a call log, scripted replies,
// an event trigger and a speech recorder.
export function bridgeStub(cfg) {
  const calls = []
  window.__calls = calls
  window.__spoken = []
  let push = null
  const replies = cfg.replies || {}
  const failFirst = { ...(cfg.failFirst || {}) }
  if (!sessionStorage.getItem('stub.loaded')) {
    sessionStorage.setItem('stub.loaded', '1')
    localStorage.clear()
    for (const [k, v] of Object.entries(cfg.storage || {})) localStorage.setItem(k, v)
  }
  if (cfg.brokenStorage) {
    for (const m of ['getItem', 'setItem', 'removeItem'])
      Storage.prototype[m] = () => {
        throw new Error('storage is off')
      }
  }
  // What the program's bridge makes of a value: one JSON text each way.
  const wire = (value) => JSON.parse(JSON.stringify(value ?? null))
  window.__mentovo = {
    invoke(name, args) {
      calls.push({ name, args: wire(args) })
      // Commands the test hands to the real program (see hands_free.mjs).
      if ((cfg.backend || []).includes(name)) {
        return window.__backend(name, wire(args)).then((r) => ('error' in r ? Promise.reject(new Error(r.error)) : r.value))
      }
      if (failFirst[name] > 0) {
        failFirst[name] -= 1
        return Promise.reject(new Error('Not ready yet.'))
      }
      const r = replies[name]
      if (r && r.reject) return Promise.reject(new Error(r.reject))
      if (r && r.never) return new Promise(() => {})
      return Promise.resolve(wire(r && 'value' in r ? r.value : null))
    },
    on(handler) {
      push = handler
    },
    emit(event, payload) {
      calls.push({ name: '__emit', args: { event, payload: wire(payload) } })
    },
    window(op) {
      calls.push({ name: '__window', args: { op } })
      return Promise.resolve(op === 'isMaximized' ? false : null)
    },
  }
  window.__fire = (payload) => push && push('qev', payload)
  window.SpeechSynthesisUtterance = class {
    constructor(text) {
      this.text = text
    }
  }
  const synth = {
    speak(u) {
      window.__spoken.push(u.text)
      setTimeout(() => u.onend && u.onend(), 5)
    },
    cancel() {},
    getVoices() {
      return []
    },
  }
  Object.defineProperty(window, 'speechSynthesis', { value: synth, configurable: true })
}

// Pushes "qev" events to the page, and reads back its calls of one command.
export const fire = (page, ...events) => page.evaluate((evs) => evs.forEach((e) => window.__fire(e)), events)
export const calls = (page, name) => page.evaluate((n) => window.__calls.filter((c) => c.name === n).map((c) => c.args), name)

// The panel on its home view, its tour seen, with the bridge stub's replies.
export async function openHomePanel(browser, site, replies) {
  const page = await browser.context.newPage()
  page.on('pageerror', (e) => console.error('page error:', e.message))
  await page.addInitScript(bridgeStub, { replies, storage: { 'qev.tourSeen': '1' } })
  await page.goto(`${site.url}/panel.html`)
  await until(page, () => document.querySelector('.composer'), null, 'home view', 10_000)
  return page
}

// The panel opened on one of its views through a header button, its tour
// seen and its config read, with the bridge stub's replies and stored keys.
export async function openPanelView(browser, site, { button, view, replies = {}, storage = {} }) {
  const page = await browser.context.newPage()
  page.on('pageerror', (e) => console.error('page error:', e.message))
  const all = { get_config: { value: { introSeen: true, speak: true } }, ...replies }
  await page.addInitScript(bridgeStub, { replies: all, storage: { 'qev.tourSeen': '1', ...storage } })
  await page.goto(`${site.url}/panel.html`)
  await until(page, () => document.querySelector('.composer'), null, 'home view', 10_000)
  await page.click(`button[aria-label="${button}"]`)
  await until(page, (sel) => document.querySelector(sel), view, view)
  return page
}

export async function until(page, fn, arg, what, ms = 5000) {
  const end = Date.now() + ms
  for (;;) {
    const v = await page.evaluate(fn, arg)
    if (v) return v
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`)
    await new Promise((r) => setTimeout(r, 25))
  }
}

export function shotsDir() {
  const dir = resolve(process.env.MENTOVO_SHOTS || 'test-results')
  mkdirSync(dir, { recursive: true })
  return dir
}

// Tests run one after another in the order they were declared; `run` prints
// a line per test and the totals, closes what the file opened and exits
// non-zero when any failed.
export function suite(prefix = '') {
  const tests = []
  return {
    test: (name, fn) => tests.push({ name, fn }),
    async run(cleanup) {
      let passed = 0
      let failed = 0
      for (const t of tests) {
        try {
          await t.fn()
          passed += 1
          console.log(`ok - ${prefix}${t.name}`)
        } catch (err) {
          failed += 1
          console.log(
            `not ok - ${prefix}${t.name}\n  ${String(err && err.stack ? err.stack : err)
              .split('\n')
              .slice(0, 6)
              .join('\n  ')}`,
          )
        }
      }
      await cleanup()
      console.log(`${passed} passed, ${failed} failed`)
      process.exit(failed ? 1 : 0)
    },
  }
}
