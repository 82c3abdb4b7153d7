// The Contact buttons: the program opens the maker's chat or page in the
// browser. When nothing opens, the button's note says so instead of the
// click doing nothing visible.
export const CONTACT_FAILED = "Your browser didn't open. Write to the Mentovo team from the maker's website."

export async function contactUs(invoke: (name: string, args: Record<string, unknown>) => Promise<unknown>, kind: string): Promise<string> {
  try {
    await invoke('contact', { kind })
    return ''
  } catch (e) {
    const why = typeof e === 'string' ? e : e instanceof Error ? e.message : ''
    return why ? `${CONTACT_FAILED} (${why})` : CONTACT_FAILED
  }
}
