// The panel's code cards in Chromium with a stubbed bridge: a Code-mode
// question's program shows on a card, Run asks first and shows the output,
// and a warned card cannot be run.
import assert from 'node:assert/strict'
import { calls, fire, launch, openHomePanel, serve, suite, until } from './harness.mjs'

const site = await serve(process.env.MENTOVO_DIST || new URL('../../dist', import.meta.url).pathname)
const browser = await launch()
const replies = {
  get_config: { value: { introSeen: true, speak: false, seeScreen: true } },
  code_run: { value: { code: 0, stdout: 'hello from the sandbox\n', stderr: '' } },
}

const program = "print('hello from the sandbox')"
const openPanel = () => openHomePanel(browser, site, replies)

const { test, run } = suite()

test('a Code-mode answer carrying a program shows its card; Run asks, then shows the output', async () => {
  const page = await openPanel()
  await page.locator('.composer textarea').fill('Code: write hello world in python')
  await page.keyboard.press('Enter')
  await until(page, () => window.__calls.some((c) => c.name === 'ask'), null, 'the question')
  assert.match((await calls(page, 'ask'))[0].text, /^Code: write hello world in python/)
  await fire(
    page,
    { type: 'turn' },
    { type: 'say_done', text: 'Here is a small program.' },
    { type: 'code', file: 'hello.py', lang: 'python', content: program, warn: null },
    { type: 'done', text: '' },
  )
  await until(page, () => document.querySelector('.msg-code .file')?.textContent === 'hello.py', null, 'the code card')
  assert.equal(await page.locator('.msg-code pre.code').textContent(), program)
  const runButton = page.locator('.msg-code button.run')
  assert.equal(await runButton.getAttribute('title'), 'Run in the Mentovo Sandbox')

  let asked = ''
  page.once('dialog', (d) => {
    asked = d.message()
    void d.accept()
  })
  await runButton.click()
  await until(page, () => document.querySelector('.msg-code .out')?.textContent === 'hello from the sandbox\n', null, 'the output')
  assert.equal(
    asked,
    'Run hello.py on this computer?\nIt runs in your Documents › Mentovo Sandbox folder for up to 20 seconds. Only run code you are happy with.',
  )
  assert.deepEqual(await calls(page, 'code_run'), [{ file: 'hello.py' }])
  assert.equal(await page.locator('.msg-code .out.failed').count(), 0)

  await page.locator('.msg-code button[title="Open the Mentovo Sandbox folder"]').click()
  await until(page, () => window.__calls.some((c) => c.name === 'code_folder'), null, 'code_folder')
  await page.close()
})

test('a card with a warning shows it and cannot be run', async () => {
  const page = await openPanel()
  const warn = 'This code contains "subprocess", so Mentovo won\'t run it.'
  await fire(page, { type: 'code', file: 'tool.py', lang: 'python', content: 'import subprocess', warn })
  await until(page, () => document.querySelector('.msg-code .warn'), null, 'the warned card')
  assert.equal((await page.locator('.msg-code .warn').textContent()).trim(), warn)
  const runButton = page.locator('.msg-code button.run')
  assert.equal(await runButton.isDisabled(), true)
  assert.equal(await runButton.getAttribute('title'), warn)
  await page.close()
})

await run(async () => {
  await browser.close()
  await site.close()
})
