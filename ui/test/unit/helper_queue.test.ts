import { describe, expect, it, vi } from 'vitest'
import { reactive } from 'vue'
import { FULL, MAX_JOBS, createHelperQueue, loadJobs, statusText, type HelperJob } from '../../panel/lib/helpers/queue'

// A bridge whose helper_run replies wait until the test settles them.
function setup(stored: HelperJob[] = []) {
  const jobs = reactive(stored) as HelperJob[]
  const pending: { prompt: string; resolve: (v: unknown) => void; reject: (e: Error) => void }[] = []
  const calls: [string, Record<string, unknown> | undefined][] = []
  const finished: HelperJob[] = []
  let saved = ''
  let clock = 1_000_000
  const queue = createHelperQueue(jobs, {
    invoke: (name, args) => {
      calls.push([name, args])
      if (name === 'create_content') return Promise.resolve('{"title":"Saving tips","slides":[{"title":"One","bullets":["a"]}]}')
      if (name === 'create_save') return Promise.resolve('/c/Saving tips.pptx')
      return new Promise((resolve, reject) => pending.push({ prompt: String(args?.prompt), resolve, reject }))
    },
    save: (t) => (saved = t),
    finished: (j) => finished.push({ ...j }),
    now: () => (clock += 1000),
    random: () => 0.5,
  })
  const settle = () => new Promise((r) => setTimeout(r, 0))
  return { jobs, queue, pending, calls, finished, settle, stored: () => JSON.parse(saved) as HelperJob[] }
}

const states = (jobs: HelperJob[]) => jobs.map((j) => `${j.prompt}:${j.state}`)

describe('helper queue', () => {
  it('runs three at once and then the oldest waiting job', async () => {
    const t = setup()
    for (const p of ['one', 'two', 'three', 'four', 'five']) expect(t.queue.add('write', 'pdf-report', p)).toBe('')
    expect(states(t.jobs)).toEqual(['five:wait', 'four:wait', 'three:run', 'two:run', 'one:run'])
    t.pending[1].resolve({ text: ' Done. ' })
    await t.settle()
    expect(states(t.jobs)).toEqual(['five:wait', 'four:run', 'three:run', 'two:done', 'one:run'])
    expect(t.jobs[3].text).toBe('Done.')
    expect(t.finished.map((j) => j.prompt)).toEqual(['two'])
    expect(t.stored()[3].state).toBe('done')
  })

  it('turns failures and empty replies into stopped jobs that can run again', async () => {
    const t = setup()
    t.queue.add('plan', 'pdf-report', 'plan a')
    t.queue.add('ideas', 'pdf-report', 'ideas b')
    t.pending[0].resolve({ text: '   ' })
    t.pending[1].reject(new Error('The server is busy.'))
    await t.settle()
    expect(t.jobs.map((j) => [j.state, j.error])).toEqual([
      ['error', 'The server is busy.'],
      ['error', 'The helper came back empty. Try again.'],
    ])
    t.queue.retry(t.jobs[1].id)
    expect(t.jobs[1].state).toBe('run')
    expect(t.pending.length).toBe(3)
  })

  it('keeps eight of twelve research sources', async () => {
    const t = setup()
    t.queue.add('research', 'pdf-report', 'laptops')
    t.pending[0].resolve({
      text: 'Found.',
      sources: Array.from({ length: 12 }, (_, i) => ({ url: `https://s${i}.example`, title: `S${i}` })),
    })
    await t.settle()
    expect(t.jobs[0].sources.length).toBe(8)
    expect(t.calls[0]).toEqual(['helper_run', { kind: 'research', prompt: 'laptops' }])
  })

  it('builds and saves a file job', { timeout: 30_000 }, async () => {
    const t = setup()
    t.queue.add('file', 'pptx', '8 slides on saving money\nfor teenagers')
    // The slides library loads on first use, which takes a while on a busy machine.
    await vi.waitFor(() => expect(t.finished.length).toBe(1), { timeout: 20_000 })
    expect(t.jobs[0]).toMatchObject({
      state: 'done',
      title: '8 slides on saving money',
      path: '/c/Saving tips.pptx',
      text: 'Saved “Saving tips” in Documents › Mentovo Creations.',
    })
    const save = t.calls.find((c) => c[0] === 'create_save')?.[1]
    expect(save?.name).toBe('Saving tips')
    expect(save?.ext).toBe('pptx')
  })

  it('refuses a short prompt and never removes a running job', () => {
    const t = setup()
    expect(t.queue.add('write', 'pdf-report', '  ab \n')).toBe('Tell the helper what to do.')
    for (let i = 1; i <= 5; i++) t.queue.add('write', 'pdf-report', `job ${i}`)
    const running = t.jobs.find((j) => j.state === 'run')!
    t.queue.remove(running.id)
    expect(t.jobs).toContain(running)
    t.queue.remove(t.jobs[0].id)
    expect(t.jobs.length).toBe(4)
  })

  it('keeps waiting work when full: only the oldest finished job makes room', async () => {
    const t = setup()
    for (let i = 1; i <= MAX_JOBS; i++) expect(t.queue.add('write', 'pdf-report', `job ${i}`)).toBe('')
    expect(t.queue.add('write', 'pdf-report', 'job 31')).toBe(FULL)
    expect(t.jobs.length).toBe(MAX_JOBS)
    expect(t.jobs.at(-1)?.prompt).toBe('job 1')
    expect(t.stored().length).toBe(MAX_JOBS)

    // job 2 and then job 1 finish: the oldest finished one goes first.
    t.pending[1].resolve({ text: 'two' })
    await t.settle()
    t.pending[0].resolve({ text: 'one' })
    await t.settle()
    expect(t.queue.add('write', 'pdf-report', 'job 31')).toBe('')
    expect(t.jobs.map((j) => j.prompt)).not.toContain('job 1')
    expect(t.jobs.map((j) => j.prompt)).toContain('job 2')
    expect(t.jobs.filter((j) => j.state === 'wait' || j.state === 'run').length).toBe(MAX_JOBS - 1)
    expect(t.queue.add('write', 'pdf-report', 'job 32')).toBe('')
    expect(t.queue.add('write', 'pdf-report', 'job 33')).toBe(FULL)
  })

  it('stores texts cut to 20,000 characters', async () => {
    const t = setup()
    t.queue.add('summary', 'pdf-report', 'long text')
    t.pending[0].resolve({ text: 'x'.repeat(25000) })
    await t.settle()
    expect(t.stored()[0].text.length).toBe(20000)
  })
})

describe('loading stored helpers', () => {
  it('drops broken jobs and stops those cut off by a restart', () => {
    const jobs = loadJobs([
      { id: 'a', kind: 'write', state: 'run', prompt: 'p' },
      { id: 'b', kind: 'ideas', state: 'wait' },
      { id: 'c', kind: 'file', state: 'done', path: '/x.pdf', fileKind: 'odt' },
      { kind: 'write' },
      { id: 'd', kind: 'dance' },
      'junk',
    ])
    expect(jobs.map((j) => [j.id, j.state, j.error, j.fileKind])).toEqual([
      ['a', 'error', 'Mentovo was closed while this was running. Run it again.', 'pdf-report'],
      ['b', 'error', 'Mentovo was closed while this was running. Run it again.', 'pdf-report'],
      ['c', 'done', '', 'pdf-report'],
    ])
    expect(loadJobs('nope')).toEqual([])
  })

  it.each([
    [{ state: 'run' }, 0, 'working…'],
    [{ state: 'wait' }, 0, 'waiting its turn'],
    [{ state: 'error' }, 0, 'stopped'],
    [{ state: 'done', doneAt: 1000 }, 59_000, 'just now'],
    [{ state: 'done', doneAt: 1000 }, 60_000 * 5 + 1000, '5 min ago'],
  ])('status of %o', (job, now, want) => {
    expect(statusText(job as HelperJob, now)).toBe(want)
  })
})
