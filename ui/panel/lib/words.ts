const NOT_WORD_BEFORE = '(?<![\\p{L}\\p{N}_])'
const NOT_WORD_AFTER = '(?![\\p{L}\\p{N}_])'

export function escapeRegex(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')
}

function phrasePattern(phrase: string): string {
  return phrase.trim().split(/\s+/).map(escapeRegex).join('\\s+')
}

// Whole words or phrases, case ignored, in full Unicode.
export function wordsRegex(list: string): RegExp {
  const alts = list
    .split(';')
    .map((w) => w.trim())
    .filter(Boolean)
    .map(phrasePattern)
  return new RegExp(`${NOT_WORD_BEFORE}(?:${alts.join('|')})${NOT_WORD_AFTER}`, 'iu')
}

export function startsWithRegex(list: string): RegExp {
  const alts = list
    .split(';')
    .map((w) => w.trim())
    .filter(Boolean)
    .map(phrasePattern)
  return new RegExp(`^(?:${alts.join('|')})${NOT_WORD_AFTER}`, 'iu')
}
