// C0 control characters, which the cleaners of outside text turn into blanks.
// eslint-disable-next-line no-control-regex -- they are what it matches
export const CONTROL_CHARS = /[\u0000-\u001f]/g

// Cuts count Unicode characters so a cut never leaves half a surrogate pair,
// which the back end's JSON reader would reject.
export function cutChars(text: string, max: number): string {
  if (text.length <= max) return text
  const chars = Array.from(text)
  return chars.length <= max ? text : chars.slice(0, max).join('')
}

// The error reporter's limit is in UTF-16 units; drop a trailing lone high surrogate.
export function cutUnits(text: string, max: number): string {
  if (text.length <= max) return text
  let cut = text.slice(0, max)
  const last = cut.charCodeAt(cut.length - 1)
  if (last >= 0xd800 && last <= 0xdbff) cut = cut.slice(0, -1)
  return cut
}
