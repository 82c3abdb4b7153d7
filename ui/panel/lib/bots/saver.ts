// Saving the team, 200 ms after the last change. Page storage is small
// (about 5 MB for every page of the program), so a save that does not fit is
// tried again with shorter chats; when even that fails the copy already
// stored stays as it was and the user is told.
import { MAX_ACTIVITY, MAX_CHAT, storedTeam, type BotTeam, type StoreLimits } from './team'

export const SAVE_DELAY = 200
export const TRIMMED_NOTICE = 'Storage is nearly full, so only the newest bot messages are kept.'
export const FULL_NOTICE = 'Storage is full: your newest bot messages are not saved yet. Remove a bot or a room to make space.'

const STEPS: StoreLimits[] = [
  { chat: MAX_CHAT, activity: MAX_ACTIVITY },
  { chat: 100, activity: 30 },
  { chat: 40, activity: 10 },
]

export interface SaverDeps {
  write: (text: string) => boolean
  notice: (text: string) => void
  after: (ms: number, cb: () => void) => unknown
  cancel: (handle: unknown) => void
}

// Returns the notice to show, or '' when everything was kept.
export function saveTeam(team: BotTeam, write: (text: string) => boolean): string {
  for (const [i, limits] of STEPS.entries()) {
    if (write(storedTeam(team, limits))) return i === 0 ? '' : TRIMMED_NOTICE
  }
  return FULL_NOTICE
}

export function createSaver(team: () => BotTeam, deps: SaverDeps) {
  let timer: unknown = null
  const now = () => {
    if (timer !== null) deps.cancel(timer)
    timer = null
    deps.notice(saveTeam(team(), deps.write))
  }
  return {
    later(): void {
      if (timer !== null) deps.cancel(timer)
      timer = deps.after(SAVE_DELAY, now)
    },
    now,
  }
}
