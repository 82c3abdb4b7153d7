// The panel's one helper queue: it lives as long as the panel, whatever view
// is open, and tells the chat when a job ends.
import { reactive } from 'vue'
import { invokeCommand } from '../shared/bridge/bridge'
import { readJson, writeKey } from '../shared/bridge/storage'
import { createHelperQueue, loadJobs, STORE_KEY, storedJobs, type HelperJob } from './lib/helpers/queue'
import { nextMessageId } from './lib/messages'
import { chat, speech } from './store'

export const helperJobs = reactive(loadJobs(readJson(STORE_KEY))) as HelperJob[]
// Jobs cut off by the last close are stored as stopped right away.
if (helperJobs.length) writeKey(STORE_KEY, storedJobs(helperJobs))

function finished(job: HelperJob): void {
  const text =
    job.state === 'done' ? `Helper done: “${job.title}”. Open Helpers to see it.` : `Helper stopped: “${job.title}”. ${job.error}`
  chat.push({ id: nextMessageId(), role: 'note', text })
  if (job.state === 'done' && !speech.speaking) speech.say('Your helper is done.')
}

export const helpers = createHelperQueue(helperJobs, {
  invoke: (name, args) => invokeCommand(name, args),
  save: (text) => void writeKey(STORE_KEY, text),
  finished,
  now: () => Date.now(),
  random: Math.random,
})
