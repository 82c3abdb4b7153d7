// Outside JSON (server replies, model text, a phone's messages, files the user
// picks) is taken in only up to MAX_JSON_DEPTH levels: what reads, cleans or
// copies a value walks it level by level, and a text nested tens of thousands
// deep would exhaust the stack there. The same bound holds in the program.

export const MAX_JSON_DEPTH = 512

// No array or object in `text` opens more than `maxDepth` levels deep.
// Strings (escapes included) are skipped; the text need not be valid JSON.
export function jsonDepthWithin(text: string, maxDepth: number = MAX_JSON_DEPTH): boolean {
  let depth = 0
  let inString = false
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i)
    if (inString) {
      if (c === 0x5c)
        i++ // backslash: the next character is escaped
      else if (c === 0x22) inString = false
    } else if (c === 0x22) {
      inString = true
    } else if (c === 0x5b || c === 0x7b) {
      if (++depth > maxDepth) return false
    } else if ((c === 0x5d || c === 0x7d) && depth > 0) {
      depth--
    }
  }
  return true
}

// JSON.parse for outside text: a text nested too deep throws a SyntaxError
// as one that is not JSON does, so callers refuse both alike.
export function parseOutsideJson(text: string): unknown {
  if (!jsonDepthWithin(text)) throw new SyntaxError(`JSON nested deeper than ${MAX_JSON_DEPTH} levels`)
  return JSON.parse(text) as unknown
}
