import { rgb, type PDFFont, type RGB } from 'pdf-lib'

export function colour(hex: string): RGB {
  const n = parseInt(hex, 16)
  return rgb(((n >> 16) & 255) / 255, ((n >> 8) & 255) / 255, (n & 255) / 255)
}

const SWAPS: Record<string, string> = {
  '\u2018': "'",
  '\u2019': "'",
  '\u201C': '"',
  '\u201D': '"',
  '\u2013': '-',
  '\u2014': '-',
  '\u2026': '...',
  '\u00A0': ' ',
  '\u2212': '-',
  '\u2192': '->',
  '\t': ' ',
}

// What Windows-1252 puts at 0x80..0x9F; the standard fonts can draw these.
const CP1252 = new Set('€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ')

// The standard PDF fonts know only WinAnsi; anything else would throw while drawing.
export function pdfText(text: string): string {
  let out = ''
  for (const ch of text) {
    const code = ch.codePointAt(0) ?? 0
    if (SWAPS[ch] !== undefined) out += SWAPS[ch]
    else if (ch === '\n' || (code >= 32 && code <= 126) || (code >= 160 && code <= 255) || CP1252.has(ch)) out += ch
    else out += '?'
  }
  return out
}

function splitLong(word: string, font: PDFFont, size: number, width: number): string[] {
  const pieces: string[] = []
  let rest = word
  while (rest) {
    let n = 1
    while (n < rest.length && font.widthOfTextAtSize(rest.slice(0, n + 1), size) <= width) n += 1
    pieces.push(rest.slice(0, n))
    rest = rest.slice(n)
  }
  return pieces
}

// Text is mapped first, so every character here is a single UTF-16 unit.
export function wrap(text: string, font: PDFFont, size: number, width: number): string[] {
  const out: string[] = []
  for (const line of pdfText(text).split('\n')) {
    let current = ''
    for (const word of line.split(' ').filter((w) => w)) {
      const tryLine = current ? `${current} ${word}` : word
      if (font.widthOfTextAtSize(tryLine, size) <= width) {
        current = tryLine
        continue
      }
      if (current) out.push(current)
      if (font.widthOfTextAtSize(word, size) <= width) current = word
      else {
        const pieces = splitLong(word, font, size, width)
        current = pieces.pop() ?? ''
        out.push(...pieces)
      }
    }
    out.push(current)
  }
  return out
}
