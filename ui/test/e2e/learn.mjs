// The panel's courses in Chromium with a stubbed bridge: a lesson's cards
// with their drawn visual, a quiz that passes a level and one that fails,
// and a certificate printed to PDF and rendered by poppler.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { statSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { bridgeStub, calls, fire, launch, serve, shotsDir, suite, until } from './harness.mjs'

const site = await serve(process.env.MENTOVO_DIST || new URL('../../dist', import.meta.url).pathname)
const browser = await launch()
const { test, run } = suite('learn: ')

const VISUAL = {
  canvas: 'board',
  title: 'Rows and columns',
  steps: [
    {
      say: 'A table.',
      shapes: [
        { t: 'box', x: 200, y: 150, w: 600, h: 300, text: 'Pivot', c: 'cyan' },
        { t: 'arrow', x: 100, y: 500, x2: 400, y2: 300, c: 'amber' },
      ],
    },
  ],
}
const LESSON = {
  title: 'Pivot basics',
  cards: [
    {
      title: 'What a pivot is',
      body: 'A pivot table sums rows by a field.',
      example: 'Sales per month at a Shopee store.',
      visual: VISUAL,
    },
    { title: 'Why it matters', body: 'It answers questions in seconds.', example: 'Total Grab rides per week.', visual: null },
    { title: 'Use it somewhere new', body: 'Any list with a category can pivot.', example: 'Office expenses by team.', visual: null },
  ],
  quiz: [
    { q: 'What does a pivot do?', options: ['Sums by a field', 'Draws a chart', 'Deletes rows'], answer: 0, why: 'It groups and sums.' },
    { q: 'Which list can pivot?', options: ['None', 'Any with a category'], answer: 1, why: 'A category is enough.' },
    { q: 'Pivots are slow?', options: ['Yes', 'No'], answer: 1, why: 'They take seconds.' },
  ],
}
const DONE = {
  topics: {
    'excel-pivot-tables': {
      topic: 'Excel: Pivot Tables!',
      levels: {
        1: { score: 3, total: 3, title: 'Pivot basics', date: '2026-12-12' },
        2: { score: 4, total: 5, title: 'Pivots done well', date: '2026-12-13' },
        3: { score: 5, total: 6, title: 'A sales dashboard', date: '2026-12-14' },
      },
      covered: [],
      done: true,
      doneDate: '2026-12-14',
      certNo: 'KRV-T-20261214-7Q2X',
    },
  },
  certName: '',
}

async function openPanel(replies, storage = {}) {
  const page = await browser.context.newPage()
  page.on('pageerror', (e) => console.error('page error:', e.message))
  await page.addInitScript(bridgeStub, {
    replies: { get_config: { value: { introSeen: true, speak: true, name: 'Aisyah Rahman' } }, ...replies },
    storage: { 'qev.tourSeen': '1', ...storage },
  })
  await page.addInitScript(() => {
    window.__printed = 0
    window.print = () => void (window.__printed += 1)
  })
  await page.goto(`${site.url}/panel.html`)
  await until(page, () => document.querySelector('.composer'), null, 'home view', 10_000)
  await page.locator('button[aria-label="Courses"]').click()
  await until(page, () => document.querySelector('.courses-view'), null, 'the courses view')
  return page
}

const stored = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(k) || 'null'), key)
const textOf = async (page, sel) => (await page.locator(sel).first().innerText()).replace(/\s+/g, ' ').trim()

test('a lesson shows its cards with the drawn visual, and a passed quiz moves the course on', async () => {
  const page = await openPanel({ lesson: { value: LESSON } })
  assert.equal(await page.locator('.course-start button').isDisabled(), true)
  await page.locator('.course-start input').fill('  Excel: Pivot Tables!  ')
  await page.keyboard.press('Enter')
  await until(page, () => document.querySelector('.lesson-card h2')?.textContent === 'What a pivot is', null, 'the first card')
  assert.deepEqual(await calls(page, 'lesson'), [{ topic: 'Excel: Pivot Tables!', level: 1, covered: [] }])
  assert.equal(await textOf(page, '.level-line'), 'Level 1 of 3 · Basics')
  assert.equal(await textOf(page, '.lesson-card .count'), 'Card 1 of 3')
  await until(page, () => document.querySelectorAll('.card-visual svg g.shape').length >= 2, null, 'the visual drawn')
  assert.equal((await stored(page, 'qev.xp')).pts, 25)
  await until(page, () => window.__calls.some((c) => c.name === 'board_card'), null, 'board_card')
  assert.equal((await calls(page, 'board_card'))[0].card.title, 'What a pivot is')
  await page.screenshot({ path: join(shotsDir(), 'learn-card.png') })

  await page.locator('button:has-text("Next")').click()
  assert.equal(await page.locator('.card-visual').count(), 0, 'a card without a visual draws none')
  await page.locator('button[aria-label="Previous card"]').click()
  assert.equal(await textOf(page, '.lesson-card h2'), 'What a pivot is')
  assert.equal((await calls(page, 'board_card')).length, 1, 'sent once per card')
  await page.locator('button[title="Show this card on the whiteboard"]').click()
  assert.equal((await calls(page, 'board_card')).length, 2)
  await page.locator('button:has-text("Next")').click()
  await page.locator('button:has-text("Next")').click()
  await page.locator('button:has-text("Start quiz")').click()

  assert.equal(await textOf(page, '.lesson-card .count'), 'Question 1 of 3')
  const next = page.locator('.lesson-buttons button.primary')
  assert.equal(await next.isDisabled(), true)
  await page.locator('.option', { hasText: 'Draws a chart' }).click()
  await page.locator('.option', { hasText: 'Sums by a field' }).click()
  assert.deepEqual(await page.locator('.option').evaluateAll((els) => els.map((e) => e.className.replace('option', '').trim())), [
    'right',
    'wrong',
    'dim',
  ])
  assert.equal(await textOf(page, '.verdict'), 'Not quite. It groups and sums.')
  await page.screenshot({ path: join(shotsDir(), 'learn-quiz.png') })
  await next.click()
  await page.locator('.option', { hasText: 'Any with a category' }).click()
  await next.click()
  await page.locator('.option', { hasText: 'No' }).click()
  assert.equal(await next.textContent(), 'See result')
  await next.click()

  await until(page, () => document.querySelector('.result .score'), null, 'the result')
  assert.equal(await textOf(page, '.result .score'), '2')
  assert.equal(await textOf(page, '.result-text'), 'Level 1 passed. Ready for intermediate?')
  await until(page, () => window.__spoken.some((t) => t.includes('Level 1 passed')), null, 'the result spoken')
  const entry = (await stored(page, 'qev.progress')).topics['excel-pivot-tables']
  assert.equal(entry.levels['1'].score, 2)
  assert.deepEqual(entry.covered, ['Pivot basics', 'What a pivot is', 'Why it matters', 'Use it somewhere new'])

  await page.locator('button:has-text("Start level 2")').click()
  await until(page, () => window.__calls.filter((c) => c.name === 'lesson').length === 2, null, 'level 2 asked')
  assert.deepEqual((await calls(page, 'lesson'))[1], { topic: 'Excel: Pivot Tables!', level: 2, covered: entry.covered })
  await page.locator('.learn-bar button:has-text("Courses")').click()
  assert.equal(await textOf(page, '.course-row'), 'Excel: Pivot Tables! Continue level 2')
  await page.close()
})

test('a failed lesson call offers Try again; a failed quiz keeps the level', async () => {
  const page = await openPanel({ lesson: { value: LESSON } })
  await page.evaluate(() => {
    const invoke = window.__mentovo.invoke
    let first = true
    window.__mentovo.invoke = (name, args) => {
      if (name === 'lesson' && first) {
        first = false
        window.__calls.push({ name, args })
        return Promise.reject(new Error("Can't reach Mentovo's server (timed out)."))
      }
      return invoke(name, args)
    }
  })
  await page.locator('.chip', { hasText: 'Canva' }).click()
  await until(page, () => document.querySelector('.learn-error'), null, 'the error')
  assert.equal(await textOf(page, '.learn-error'), "Can't reach Mentovo's server (timed out).")
  await page.locator('button:has-text("Try again")').click()
  await until(page, () => document.querySelector('.lesson-card h2'), null, 'the lesson')
  for (let i = 0; i < 2; i++) await page.locator('button:has-text("Next")').click()
  await page.locator('button:has-text("Start quiz")').click()
  for (const wrong of ['Deletes rows', 'None', 'Yes']) {
    await page.locator('.option', { hasText: wrong }).click()
    await page.locator('.lesson-buttons button.primary').click()
  }
  assert.equal(await textOf(page, '.result .score-of'), 'of 3')
  assert.match(await textOf(page, '.result-text'), /^You need 2 to pass\./)
  assert.equal(await stored(page, 'qev.progress'), null, 'nothing stored for a failed quiz')
  await page.locator('button:has-text("Try again")').click()
  await until(page, () => window.__calls.filter((c) => c.name === 'lesson').length === 3, null, 'the level asked again')
  assert.equal((await calls(page, 'lesson'))[2].level, 1)
  await page.close()
})

test("the assistant's lesson reply opens the lesson for its topic", async () => {
  const page = await openPanel({ lesson: { value: LESSON } })
  await page.locator('button[aria-label="Courses"]').click()
  await fire(page, { type: 'lesson', topic: ' Personal budgeting ' })
  await until(page, () => document.querySelector('.lesson-card h2'), null, 'the lesson')
  assert.equal(await textOf(page, '.learn-title .topic'), 'Personal budgeting')
  assert.deepEqual(await calls(page, 'lesson'), [{ topic: 'Personal budgeting', level: 1, covered: [] }])
  await page.close()
})

test('a finished course prints its certificate to PDF', async () => {
  const page = await openPanel({}, { 'qev.progress': JSON.stringify(DONE) })
  assert.equal(await textOf(page, '.course-row'), 'Excel: Pivot Tables! Certificate')
  await page.locator('.course-row button:has-text("Certificate")').click()
  await until(page, () => document.querySelector('.cert-name')?.textContent === 'Aisyah Rahman', null, 'the saved name')
  assert.equal(await page.locator('.hint').count(), 0)
  assert.equal(await textOf(page, '.cert-levels li:nth-child(2)'), 'Level 2 · Intermediate Pivots done well Quiz 4/5 · 13 December 2026')
  await page.locator('button:has-text("Save as PDF")').click()
  await until(page, () => window.__printed === 1, null, 'the print dialog')
  assert.equal((await calls(page, 'set_prefs')).length, 0, 'an unchanged name is not saved again')

  const dir = shotsDir()
  const pdf = join(dir, 'certificate.pdf')
  writeFileSync(pdf, await page.pdf({ format: 'A4', landscape: true, printBackground: true }))
  const text = execFileSync('pdftotext', ['-layout', pdf, '-']).toString()
  for (const want of ['Certificate of completion', 'Aisyah Rahman', 'Excel: Pivot Tables!', 'KRV-T-20261214-7Q2X', '14 December 2026']) {
    assert.ok(text.includes(want), `the PDF says ${want}`)
  }
  for (const bar of ['Save as PDF', 'Courses']) assert.ok(!text.includes(bar), `the PDF leaves out ${bar}`)
  assert.match(execFileSync('pdfinfo', [pdf]).toString(), /Pages:\s+1\n/)
  execFileSync('pdftoppm', ['-png', '-r', '60', '-singlefile', pdf, join(dir, 'certificate')])
  assert.ok(statSync(join(dir, 'certificate.png')).size > 10_000)
  await page.close()
})

test('without a saved name the certificate asks for one and saves it', async () => {
  const page = await openPanel(
    { get_config: { value: { introSeen: true, name: '' } }, set_prefs: { value: { introSeen: true, name: 'Lee Wei' } } },
    { 'qev.progress': JSON.stringify(DONE) },
  )
  await page.locator('.course-row button:has-text("Certificate")').click()
  await until(page, () => document.querySelector('.certificate'), null, 'the certificate')
  assert.equal(await textOf(page, '.cert-name'), 'Your full name')
  assert.equal(
    await textOf(page, '.hint'),
    'Type your full name above (or in Settings › Your name). It is printed on all your certificates.',
  )
  const save = page.locator('button:has-text("Save as PDF")')
  assert.equal(await save.isDisabled(), true)
  await page.locator('.cert-bar input').fill('  Lee Wei ')
  assert.equal(await textOf(page, '.cert-name'), 'Lee Wei')
  await save.click()
  await until(page, () => window.__printed === 1, null, 'the print dialog')
  assert.deepEqual(await calls(page, 'set_prefs'), [{ prefs: { name: 'Lee Wei' } }])
  assert.equal(await page.locator('.hint').count(), 0)
  await page.close()
})

await run(async () => {
  await browser.close()
  site.close()
})
