// The Connectors settings tab in Chromium with a stubbed bridge: connecting
// a catalogue entry, refusing a plain-http address, tool permissions, the
// advanced form and disconnecting. The tab is built alone for this test.
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import vue from '@vitejs/plugin-vue'
import { build } from 'vite'
import { bridgeStub, launch, serve, shotsDir, suite, until } from './harness.mjs'

const ui = fileURLToPath(new URL('../..', import.meta.url))
const out = mkdtempSync(join(tmpdir(), 'mentovo-connectors-'))
await build({
  configFile: false,
  root: ui,
  base: './',
  logLevel: 'error',
  plugins: [vue()],
  build: { outDir: out, emptyOutDir: true, rollupOptions: { input: join(ui, 'test/e2e/connectors/connectors.html') } },
})
const site = await serve(out)
const browser = await launch()

const empty = { servers: [], perms: {}, tools: [], status: [] }
const notionListed = {
  servers: [
    {
      name: 'notion',
      kind: 'stdio',
      command: 'npx',
      args: ['-y', '@notionhq/notion-mcp-server'],
      url: '',
      hasHeader: false,
      hasEnv: true,
      enabled: true,
    },
    { name: 'myserver', kind: 'stdio', command: 'my-mcp', args: [], url: '', hasHeader: false, hasEnv: false, enabled: true },
  ],
  perms: { 'notion.search': 'allow' },
  tools: [
    { id: 'notion.search', server: 'notion', name: 'search', description: 'Find pages' },
    { id: 'notion.create', server: 'notion', name: 'create', description: 'Make a page' },
  ],
  status: [
    { name: 'notion', ok: true, tools: [] },
    { name: 'myserver', ok: false, error: 'Could not start my-mcp: No such file or directory' },
  ],
}

const calls = (page, name) => page.evaluate((n) => window.__calls.filter((c) => c.name === n).map((c) => c.args), name)
const text = (page) => page.evaluate(() => document.body.innerText)

async function openTab(replies) {
  const page = await browser.context.newPage()
  page.on('pageerror', (e) => console.error('page error:', e.message))
  await page.addInitScript(bridgeStub, { replies })
  await page.goto(`${site.url}/test/e2e/connectors/connectors.html`)
  await until(page, () => document.body.innerText.includes('Connect your apps'), null, 'the tab')
  return page
}

const { test, run } = suite('connectors: ')

test('a catalogue entry is connected with its secret and reports its tools', async () => {
  const page = await openTab({ mcp_get: { value: empty }, mcp_save: { value: notionListed } })
  await page.screenshot({ path: join(shotsDir(), 'connectors-catalogue.png') })
  assert.deepEqual(await calls(page, 'mcp_get'), [{ refresh: false }])
  const notion = page.locator('.entry[data-id="notion"]')
  await notion.locator('button', { hasText: 'Connect' }).click()
  await until(page, () => document.body.innerText.includes('Create an internal integration'), null, 'setup panel')
  assert.equal(await notion.locator('.setup button.primary').isDisabled(), true)
  await notion.locator('input[type="password"]').fill('  ntn_secret  ')
  await notion.locator('input[type="password"]').press('Enter')
  await until(page, () => document.body.innerText.includes('Notion connected · 2 tools ready'), null, 'connected message')
  assert.deepEqual(await calls(page, 'mcp_save'), [
    {
      server: {
        name: 'notion',
        enabled: true,
        kind: 'stdio',
        command: 'npx',
        args: ['-y', '@notionhq/notion-mcp-server'],
        env: 'NOTION_TOKEN=ntn_secret',
      },
    },
  ])
  assert.equal(await notion.locator('.state').innerText(), 'Connected')
  await page.screenshot({ path: join(shotsDir(), 'connectors-connected.png') })
  await page.close()
})

test('a plain http address is refused before anything is saved', async () => {
  const page = await openTab({ mcp_get: { value: empty } })
  const zapier = page.locator('.entry[data-id="zapier"]')
  await zapier.locator('.row').click()
  await zapier.locator('input[type="text"]').fill('http://localhost:3000/mcp')
  await zapier.locator('.setup button.primary').click()
  await until(page, () => document.body.innerText.includes('That should be an https:// address.'), null, 'refusal')
  assert.deepEqual(await calls(page, 'mcp_save'), [])
  await page.close()
})

test('listed connectors refresh on opening; tool permissions and pausing', async () => {
  const page = await openTab({ mcp_get: { value: notionListed }, mcp_save: { value: notionListed } })
  await until(page, () => window.__calls.filter((c) => c.name === 'mcp_get').length === 2, null, 'refresh')
  assert.deepEqual(await calls(page, 'mcp_get'), [{ refresh: false }, { refresh: true }])
  assert.match(await text(page), /my-mcp/)
  const notion = page.locator('.entry[data-id="notion"]')
  await notion.locator('.row').click()
  const rows = notion.locator('.tool')
  assert.equal(await rows.count(), 2)
  assert.equal(await rows.nth(0).locator('select').inputValue(), 'allow')
  assert.equal(await rows.nth(1).locator('select').inputValue(), 'ask')
  await rows.nth(1).locator('select').selectOption('deny')
  await until(page, () => window.__calls.some((c) => c.name === 'mcp_perm'), null, 'permission call')
  assert.deepEqual(await calls(page, 'mcp_perm'), [{ tool: 'notion.create', perm: 'deny' }])
  await page.screenshot({ path: join(shotsDir(), 'connectors-details.png') })
  await notion.locator('button', { hasText: 'Pause' }).click()
  await until(page, () => window.__calls.some((c) => c.name === 'mcp_save'), null, 'pause save')
  // The stored secret is never sent back: pausing sends the listed fields only.
  assert.deepEqual(await calls(page, 'mcp_save'), [
    {
      server: { name: 'notion', kind: 'stdio', command: 'npx', args: ['-y', '@notionhq/notion-mcp-server'], url: '', enabled: false },
    },
  ])
  await page.close()
})

test('the advanced form saves any server and finds its status by key', async () => {
  const page = await openTab({ mcp_get: { value: empty }, mcp_save: { value: notionListed } })
  await page.locator('button', { hasText: 'Add any MCP server (advanced)' }).click()
  await page.locator('.advanced input').first().fill('My Server')
  await page.locator('button', { hasText: 'On this PC (command)' }).click()
  await page.locator('input[aria-label="Command"]').fill('my-mcp')
  await page.locator('input[aria-label="Arguments"]').fill(' --dir  "a b" ')
  await page.locator('.advanced button[type="submit"]').click()
  await until(page, () => document.body.innerText.includes("Saved, but it didn't connect: Could not start my-mcp"), null, 'advanced result')
  const [saved] = await calls(page, 'mcp_save')
  assert.equal(saved.server.name, 'My Server')
  assert.deepEqual(saved.server.args, ['--dir', '"a', 'b"'])
  await page.close()
})

test('disconnecting asks first and removes by name', async () => {
  const page = await openTab({ mcp_get: { value: notionListed }, mcp_save: { value: empty } })
  page.on('dialog', (d) => {
    assert.equal(d.message(), 'Disconnect myserver? Mentovo will forget its key.')
    d.accept()
  })
  await page.locator('.entry[data-id="myserver"] button', { hasText: 'Disconnect' }).click()
  await until(page, () => document.body.innerText.includes('myserver disconnected.'), null, 'disconnected')
  assert.deepEqual(await calls(page, 'mcp_save'), [{ server: { name: 'myserver' }, remove: true }])
  await page.close()
})

await run(async () => {
  await browser.close()
  site.close()
  rmSync(out, { recursive: true, force: true })
})
