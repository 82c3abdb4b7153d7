// What every page says when the microphone cannot be opened: the same words
// in the panel, the bots and the studio, and a reason instead of the web
// view's own error name.

export const MIC_SETTINGS = 'Allow microphone access for Mentovo in your desktop’s Settings › Privacy › Microphone.'
export const MIC_REFUSED = `I can't hear you. ${MIC_SETTINGS}`
const NOT_OPENED = "I can't hear you: the microphone could not be opened"

// The line for an error from getUserMedia or a recorder start.
export function micErrorText(err: unknown): string {
  const name = typeof err === 'object' && err !== null && 'name' in err ? String((err as { name: unknown }).name) : ''
  const said = err instanceof Error ? err.message : String(err)
  if (/NotAllowed|Security|Permission/.test(name) || /NotAllowed|Permission/.test(said)) return MIC_REFUSED
  if (/NotFound|Overconstrained/.test(name)) {
    return `${NOT_OPENED}, because this computer has no microphone it can use. Plug one in, or choose it in your desktop’s Settings › Sound.`
  }
  if (/NotReadable|Abort/.test(name)) {
    return `${NOT_OPENED}, because another program is using it or the system would not start it.`
  }
  return `${NOT_OPENED}.`
}
