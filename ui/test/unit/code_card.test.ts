import { describe, expect, it, vi } from 'vitest'
import { codeRunOutput, runCodeCard, type CodeMessage } from '../../panel/lib/codeRun'

const card = (over: Partial<CodeMessage> = {}): CodeMessage => ({
  id: 1,
  role: 'code',
  file: 'hello.py',
  lang: 'python',
  text: "print('hi')",
  warn: '',
  out: '',
  failed: false,
  running: false,
  ...over,
})

describe('codeRunOutput', () => {
  it.each([
    ['opened html', { opened: true }, 'Opened in your browser.', false],
    ['output and exit 0', { code: 0, stdout: 'hi\n', stderr: '' }, 'hi\n', false],
    ['nothing at all', { code: 0, stdout: '', stderr: '' }, 'Finished with no output.', false],
    ['exit 2 without output', { code: 2, stdout: '', stderr: '' }, 'Exit code 2', true],
    ['stderr with exit 0', { code: 0, stdout: 'a', stderr: 'warn' }, 'a\nwarn', true],
    ['all three', { code: 3, stdout: 'a', stderr: 'b' }, 'a\nb\nExit code 3', true],
    ['ended by a signal', { code: null, stdout: 'a', stderr: '' }, 'a\nStopped before it finished.', true],
  ])('%s', (_what, result, out, failed) => {
    expect(codeRunOutput(result)).toEqual({ out, failed })
  })
})

describe('runCodeCard', () => {
  it('asks first and shows the output', async () => {
    const m = card({ out: 'old', failed: true })
    const confirm = vi.fn((_text: string) => true)
    const invoke = vi.fn(async () => ({ code: 0, stdout: 'hi\n', stderr: '' }))
    const ran = runCodeCard(m, { confirm, invoke })
    expect(m.running).toBe(true)
    expect(m.out).toBe('')
    await ran
    expect(confirm.mock.calls[0][0]).toBe(
      'Run hello.py on this computer?\nIt runs in your Documents › Mentovo Sandbox folder for up to 20 seconds. Only run code you are happy with.',
    )
    expect(invoke).toHaveBeenCalledWith('code_run', { file: 'hello.py' })
    expect(m).toMatchObject({ running: false, out: 'hi\n', failed: false })
  })

  it('runs nothing when warned, already running or not confirmed', async () => {
    const invoke = vi.fn(async () => ({}))
    await runCodeCard(card({ warn: 'This code contains "subprocess", so Mentovo won\'t run it.' }), { confirm: () => true, invoke })
    await runCodeCard(card({ running: true }), { confirm: () => true, invoke })
    const m = card({ out: 'kept' })
    await runCodeCard(m, { confirm: () => false, invoke })
    expect(invoke).not.toHaveBeenCalled()
    expect(m.out).toBe('kept')
  })

  it('shows a refusal as a failed output', async () => {
    const m = card()
    await runCodeCard(m, { confirm: () => true, invoke: () => Promise.reject('Stopped after 20 seconds (the program took too long).') })
    expect(m).toMatchObject({ running: false, out: 'Stopped after 20 seconds (the program took too long).', failed: true })
  })
})
