// The panel's one update state, shared by the banner, the required view and
// the About section of the settings.
import { reactive } from 'vue'
import { invokeCommand } from '../shared/bridge/bridge'
import { createUpdateState, createUpdater } from './lib/update'

export const update = reactive(createUpdateState())

export const updater = createUpdater(update, {
  invoke: (name) => invokeCommand(name),
  now: () => Date.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  setInterval: (fn, ms) => setInterval(fn, ms),
})
