// What a code card shows after `code_run`: the program's output, or why it
// did not run.
import type { ChatMessage } from './messages'

export type CodeMessage = Extract<ChatMessage, { role: 'code' }>

export interface CodeRunResult {
  stdout?: string
  stderr?: string
  code?: number | null
  opened?: boolean
}

export function confirmRunText(file: string): string {
  return `Run ${file} on this computer?\nIt runs in your Documents › Mentovo Sandbox folder for up to 20 seconds. Only run code you are happy with.`
}

export function codeRunOutput(r: CodeRunResult | null | undefined): { out: string; failed: boolean } {
  if (r?.opened) return { out: 'Opened in your browser.', failed: false }
  const stdout = r?.stdout ?? ''
  const stderr = r?.stderr ?? ''
  // No exit code: a signal ended the program (it ran out of memory, or crashed).
  const stopped = r?.code === null || r?.code === undefined
  const parts = [stdout, stderr].filter((x) => x)
  if (stopped) parts.push('Stopped before it finished.')
  else if (r.code !== 0) parts.push(`Exit code ${r.code}`)
  return { out: parts.join('\n') || 'Finished with no output.', failed: !!stderr || r?.code !== 0 }
}

// Asks first, then runs the card's file; the card shows the outcome.
export async function runCodeCard(
  m: CodeMessage,
  deps: { confirm: (text: string) => boolean; invoke: (name: string, args?: Record<string, unknown>) => Promise<unknown> },
): Promise<void> {
  if (m.running || m.warn) return
  if (!deps.confirm(confirmRunText(m.file))) return
  m.running = true
  m.out = ''
  m.failed = false
  try {
    const shown = codeRunOutput((await deps.invoke('code_run', { file: m.file })) as CodeRunResult | null)
    m.out = shown.out
    m.failed = shown.failed
  } catch (err) {
    m.out = String(err)
    m.failed = true
  } finally {
    m.running = false
  }
}
