// The bot team in Chromium with a stubbed bridge: making a bot, chatting,
// an answer whose tag saves a deck into the bot's library, and a team room
// whose research links open through the program.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { calls, launch, openPanelView, serve, shotsDir, suite, until } from './harness.mjs'

const site = await serve(process.env.MENTOVO_DIST || new URL('../../dist', import.meta.url).pathname)
const browser = await launch()

const openBots = (replies, storage = {}) => openPanelView(browser, site, { button: 'QevBots', view: '.bots-view', replies, storage })

const texts = (page, sel) => page.evaluate((s) => [...document.querySelectorAll(s)].map((e) => e.textContent.trim()), sel)
const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('qev.bots.v1') || 'null'))

async function say(page, text) {
  await page.fill('.bot-compose-row textarea', text)
  await page.press('.bot-compose-row textarea', 'Enter')
}

const { test, run } = suite('bots: ')

test('a ready-made bot is made, answers, and its make tag saves a deck into its library', async () => {
  const deck = { title: 'Bees', subtitle: 'Why they matter', slides: [{ title: 'Pollination', bullets: ['Flowers', 'Food'] }] }
  const page = await openBots({
    bot_reply: { value: { text: 'Here is a short deck for you.\n[[make:pptx: 3 slides about bees for children]]' } },
    create_content: { value: JSON.stringify(deck) },
    create_save: { value: '/home/u/Documents/Mentovo Creations/Bees.pptx' },
  })
  assert.match(await page.textContent('.bots-empty'), /No bots yet/)
  await page.screenshot({ path: join(shotsDir(), 'bots-empty.png') })
  await page.click('button:has-text("Make my first bot")')
  await page.click('.bot-role[data-role="tutor"]')
  assert.equal(await page.inputValue('input[aria-label="Name"]'), 'Tutor')
  await page.fill('input[aria-label="Name"]', '')
  await page.click('button:has-text("Create")')
  assert.equal(await page.textContent('.bot-form [role="alert"]'), 'Give your bot a name.')
  await page.fill('input[aria-label="Name"]', 'Ada')
  await page.screenshot({ path: join(shotsDir(), 'bots-form.png') })
  await page.click('button:has-text("Create")')
  await until(page, () => document.querySelector('.bot-chat'), null, 'the new chat')
  assert.match(await page.textContent('.bot-empty-chat'), /^Say hello to Ada\. Its job: Teach me any subject/)

  await say(page, 'Can you make slides on bees?')
  await until(page, () => document.querySelectorAll('.bot-msg.note').length === 1, null, 'the saved note')
  assert.deepEqual(await texts(page, '.bot-msg-text'), [
    'Here is a short deck for you.',
    '📄 “Bees” saved in Documents › Mentovo Creations (and in my Library).',
  ])
  const [reply] = await calls(page, 'bot_reply')
  assert.match(reply.system, /^You are Ada, the user's Personal tutor, one of the user's QevBots/)
  assert.deepEqual(reply.history, [{ who: 'user', mine: false, text: 'Can you make slides on bees?' }])
  assert.deepEqual(await calls(page, 'create_content'), [{ kind: 'pptx', prompt: '3 slides about bees for children' }])
  const [save] = await calls(page, 'create_save')
  assert.equal(save.name, 'Bees')
  assert.equal(save.ext, 'pptx')
  await page.screenshot({ path: join(shotsDir(), 'bots-chat.png') })

  await page.click('.bot-tabs button:has-text("Library")')
  assert.deepEqual(await texts(page, '.record-row .grow'), ['Bees'])
  await page.click('.record-row')
  assert.deepEqual(await calls(page, 'create_open'), [{ path: '/home/u/Documents/Mentovo Creations/Bees.pptx' }])
  await page.screenshot({ path: join(shotsDir(), 'bots-library.png') })
  await page.click('.bot-tabs button:has-text("Activity")')
  assert.deepEqual((await texts(page, '.record-row .grow')).slice(0, 2), ['Answered you', 'Made “Bees” (Slides (.pptx))'])

  await page.click('.bot-tabs button:has-text("Routines")')
  await page.click('button:has-text("New routine")')
  await page.click('button:has-text("Save routine")')
  assert.equal(await page.textContent('.routine-form [role="alert"]'), 'Tell the bot what to do.')
  await page.fill('textarea[aria-label="Task"]', "Give me today's 3 most important tasks")
  await page.fill('input[aria-label="Routine name"]', 'Morning plan')
  await page.click('button:has-text("Save routine")')
  assert.deepEqual(await texts(page, '.routine-head strong'), ['Morning plan'])
  assert.match(await page.textContent('.routine-when'), /^Every weekday \(Mon–Fri\) at 8:00 · next: /)
  await page.screenshot({ path: join(shotsDir(), 'bots-routines.png') })

  await until(page, () => JSON.parse(localStorage.getItem('qev.bots.v1') || '{"bots":[]}').bots.length === 1, null, 'the saved team')
  const team = await stored(page)
  assert.equal(team.msgs[team.bots[0].id].length, 3)
  assert.equal(team.library[team.bots[0].id][0].path, '/home/u/Documents/Mentovo Creations/Bees.pptx')
  await page.close()
})

test('a team room lists first, and a research link opens through the program', async () => {
  const bot = (id, name, role, color, section = '') => ({
    id,
    name,
    role,
    job: '',
    shape: 'star',
    color,
    section,
    voice: '',
    talk: false,
    at: 1,
  })
  const team = {
    bots: [bot('b1', 'Lea', 'Researcher', '#3B82F6'), bot('b2', 'Bo', 'Writer', '#22C55E', 'Business'), bot('b3', 'Cy', '', '#EC4899')],
    rooms: [{ id: 'r1', name: 'QEV Staff', members: ['b1', 'b2', 'b3'], lead: 'b1', at: 2 }],
    msgs: {
      r1: [
        { id: 'm1', at: 3, from: 'user', text: 'Rice prices?' },
        {
          id: 'm2',
          at: 4,
          from: 'b1',
          text: 'Rice is up 4%.\n\nSources:\n- [Farm news](https://farm.example/rice)\n- [x](javascript:alert(1))',
          note: true,
        },
      ],
    },
    library: {},
    activity: {},
    unread: { r1: 2 },
    sections: [],
    routines: [],
  }
  const page = await openBots({ bot_reply: { never: true } }, { 'qev.bots.v1': JSON.stringify(team) })
  assert.deepEqual(await texts(page, '.bots-group h3'), ['Team rooms', 'Business', 'My bots'])
  assert.deepEqual(await texts(page, '.bot-unread'), ['2'])
  await page.screenshot({ path: join(shotsDir(), 'bots-list.png') })
  await page.fill('.bots-search', 'writer')
  assert.deepEqual(await texts(page, '.bot-row-name'), ['Bo (Writer)'])
  await page.fill('.bots-search', '')

  await page.click('.bot-row[data-id="r1"]')
  await until(page, () => document.querySelector('.bot-chat'), null, 'the room')
  assert.equal(await page.locator('.bot-msg-text a').count(), 1)
  await page.click('.bot-msg-text a')
  assert.deepEqual(await calls(page, 'open_link'), [{ url: 'https://farm.example/rice' }])
  await page.click('.bot-chip:has-text("@Bo")')
  assert.equal(await page.inputValue('.bot-compose-row textarea'), '@Bo ')
  await page.press('.bot-compose-row textarea', 'Enter')
  await until(page, () => document.querySelector('.bot-busy'), null, 'the busy line')
  assert.equal(await page.textContent('.bot-busy'), ' Bo is typing…')
  await page.screenshot({ path: join(shotsDir(), 'bots-room.png') })

  await page.click('.bot-remove')
  assert.equal(await page.getAttribute('.bot-remove', 'title'), 'Tap again to remove (its chat goes too)')
  await page.click('.bot-remove')
  await until(page, () => document.querySelector('.bots-list'), null, 'back to the list')
  assert.deepEqual(await texts(page, '.bots-group h3'), ['Business', 'My bots'])
  await page.close()
})

await run(async () => {
  await browser.close()
  await site.close()
})
