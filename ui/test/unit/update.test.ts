import { describe, expect, it } from 'vitest'
import { createUpdater, createUpdateState, handleUpdateProgress, updatePlaces, updateStatusText } from '../../panel/lib/update'

function rig(replies: Record<string, unknown[]>) {
  const s = createUpdateState()
  const calls: string[] = []
  let now = 0
  const timers: { at: number; every: number; fn: () => void }[] = []
  const u = createUpdater(s, {
    invoke: async (name) => {
      calls.push(name)
      const r = (replies[name] ?? []).shift()
      if (r instanceof Error) throw r.message
      return r
    },
    now: () => now,
    setTimeout: (fn, ms) => timers.push({ at: now + ms, every: 0, fn }),
    setInterval: (fn, ms) => timers.push({ at: now + ms, every: ms, fn }),
  })
  const advance = async (ms: number) => {
    const end = now + ms
    for (;;) {
      const due = timers.filter((t) => t.at <= end).sort((a, b) => a.at - b.at)[0]
      if (!due) break
      now = due.at
      if (due.every) due.at += due.every
      else timers.splice(timers.indexOf(due), 1)
      due.fn()
      await Promise.resolve()
    }
    now = end
    await new Promise((r) => setTimeout(r, 0))
  }
  return { s, u, calls, advance }
}

const offer = (version: string, extra = {}) => ({ available: true, current: '1.9.13', version, notes: '', mustUpdate: false, ...extra })

describe('update state', () => {
  it('a closed banner stays closed for the same version and shows again for another', async () => {
    const { s, u } = rig({ update_check: [offer('2.0.0'), offer('2.0.0'), offer('2.0.1')] })
    await u.checkUpdate()
    expect(updatePlaces(s, 'home', false).banner).toBe(true)
    s.dismissed = true
    await u.checkUpdate()
    expect(updatePlaces(s, 'home', false).banner).toBe(false)
    await u.checkUpdate()
    expect(updatePlaces(s, 'home', false).banner).toBe(true)
  })

  it('a failed check keeps the offer and shows its text; a reply without current keeps the shown version', async () => {
    const { s, u } = rig({ update_check: [offer('2.0.0'), new Error(''), { available: false }] })
    await u.checkUpdate()
    await u.checkUpdate()
    expect(s.err).toBe('Could not check for updates.')
    expect(s.available).toBe(true)
    await u.checkUpdate()
    expect(s.current).toBe('1.9.13')
    expect(s.available).toBe(false)
  })

  it('a program updated elsewhere says where, as information, and offers nothing', async () => {
    const source = 'Mentovo is installed for the whole system, so the system’s package manager updates it.'
    const { s, u } = rig({
      update_check: [offer('2.0.0', { mustUpdate: true }), { available: false, current: '1.9.13', source }, offer('2.0.1')],
    })
    await u.checkUpdate()
    await u.checkUpdate()
    expect(s).toMatchObject({ available: false, err: '', source })
    expect(updatePlaces(s, 'home', false)).toEqual({ banner: false, required: false })
    await u.checkUpdate()
    expect(s.source).toBe('')
  })

  it('a required update waits until the panel is idle and never covers a lesson', async () => {
    const { s, u } = rig({ update_check: [offer('2.0.0', { mustUpdate: true })] })
    await u.checkUpdate()
    expect(updatePlaces(s, 'home', true)).toEqual({ banner: false, required: false })
    expect(updatePlaces(s, 'home', false)).toEqual({ banner: false, required: true })
    expect(updatePlaces(s, 'lesson', false).required).toBe(false)
    expect(updatePlaces(s, 'intro', false).required).toBe(false)
  })

  it('a failed install offers the update again with its text', async () => {
    const { s, u } = rig({ update_check: [offer('2.0.0')], update_install: [new Error('The update could not be downloaded: status 404')] })
    await u.checkUpdate()
    const going = u.installUpdate()
    expect(updateStatusText(s)).toBe('Downloading 0%')
    await going
    expect(s).toMatchObject({
      installing: false,
      stage: '',
      pct: -1,
      available: true,
      err: 'The update could not be downloaded: status 404',
    })
  })

  it('progress events set the stage and a clamped percentage', () => {
    const s = createUpdateState()
    s.installing = true
    handleUpdateProgress(s, { type: 'update_progress', stage: 'download', pct: -1 })
    expect(updateStatusText(s)).toBe('Downloading…')
    handleUpdateProgress(s, { type: 'update_progress', stage: 'download', pct: 250 })
    expect(s.pct).toBe(100)
    handleUpdateProgress(s, { type: 'update_progress', stage: '', pct: Number.NaN })
    expect(s).toMatchObject({ stage: 'download', pct: -1 })
    handleUpdateProgress(s, { type: 'update_progress', stage: 'install', pct: 100 })
    expect(updateStatusText(s)).toBe('Installing… Mentovo will open again in a moment.')
  })

  it('schedule: a focus change before the 8 s check checks at once, then hourly; a second start does nothing', async () => {
    const { u, calls, advance } = rig({})
    u.startUpdateChecks()
    u.startUpdateChecks()
    await advance(1000)
    u.onAttention()
    await advance(0)
    expect(calls).toHaveLength(1)
    await advance(7000)
    expect(calls).toHaveLength(2)
    u.onAttention()
    await advance(0)
    expect(calls).toHaveLength(2)
    await advance(3_600_000)
    expect(calls).toHaveLength(3)
    await advance(1_800_001)
    u.onAttention()
    await advance(0)
    expect(calls).toHaveLength(4)
  })

  it('no check while another check or an install runs', async () => {
    const { s, u, calls } = rig({ update_check: [offer('2.0.0')] })
    const a = u.checkUpdate()
    void u.checkUpdate()
    await a
    expect(calls).toEqual(['update_check'])
    s.installing = true
    await u.checkUpdate()
    expect(calls).toEqual(['update_check'])
  })
})
