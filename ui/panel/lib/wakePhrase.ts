// The wake phrase said at the start of a clip heard without the server's
// wake check (the follow-up window): it is cut off before the question is asked.

const GREETING = '(?:hey|hi|hai|ok|okay|oi)'
// "qev" as speech recognisers tend to spell it.
const SHORT_NAME = '(?:qev|q\\.?\\s?e\\.?\\s?v\\.?|kiev|kyev|kuev|cuev|keev)'
const AFTER = '\\b[\\s,.!?:-]*'

const FIRST = new RegExp(`^\\s*(?:${GREETING}[\\s,]+)?(?:${SHORT_NAME}|mento\\s*vo|mentova)${AFTER}`, 'i')
// "kev" alone is too common a name; only a greeting before it makes it a wake phrase.
const SECOND = new RegExp(`^\\s*(?:hey|hi|hai|ok|okay)[\\s,]+kev${AFTER}`, 'i')

export function strip_wake_phrase(text: string): { woke: boolean; rest: string } {
  const m = FIRST.exec(text) ?? SECOND.exec(text)
  if (!m) return { woke: false, rest: text.trim() }
  return { woke: true, rest: text.slice(m[0].length).trim() }
}
