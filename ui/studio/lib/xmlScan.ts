// One left-to-right pass over XML text: each tag and each stretch of text
// between tags, in order. No search ever starts again behind the point
// reached, so the time is linear in the text whatever it holds; a tag,
// comment or declaration left open ends the pass.

export interface XmlTag {
  name: string
  close: boolean
  selfClose: boolean
  // The text between the name and the tag's end.
  attrs: string
}

export interface XmlVisitor {
  tag(tag: XmlTag): void
  text(raw: string): void
}

// Where the tag opened at `from` ends ('>' outside quoted values), or -1.
function tagEnd(xml: string, from: number): number {
  let quote = ''
  for (let i = from; i < xml.length; i++) {
    const c = xml[i]
    if (quote) {
      if (c === quote) quote = ''
    } else if (c === '"' || c === "'") quote = c
    else if (c === '>') return i
  }
  return -1
}

// Comments, CDATA, doctype and declarations carry no slide text: the index
// just past their end, or -1 when they never end.
function skipMarkup(xml: string, at: number): number {
  const ends: [string, string][] = [
    ['<!--', '-->'],
    ['<![CDATA[', ']]>'],
    ['<?', '?>'],
  ]
  for (const [open, close] of ends) {
    if (xml.startsWith(open, at)) {
      const end = xml.indexOf(close, at + open.length)
      return end < 0 ? -1 : end + close.length
    }
  }
  const end = tagEnd(xml, at + 2)
  return end < 0 ? -1 : end + 1
}

function readTag(body: string): XmlTag {
  const close = body.startsWith('/')
  const selfClose = !close && body.endsWith('/')
  const inner = body.slice(close ? 1 : 0, selfClose ? -1 : undefined)
  let nameEnd = 0
  while (nameEnd < inner.length && !/\s/.test(inner[nameEnd])) nameEnd++
  return { name: inner.slice(0, nameEnd), close, selfClose, attrs: inner.slice(nameEnd) }
}

export function scanXml(xml: string, visit: XmlVisitor): void {
  let at = 0
  while (at < xml.length) {
    const open = xml.indexOf('<', at)
    if (open < 0) {
      visit.text(xml.slice(at))
      return
    }
    if (open > at) visit.text(xml.slice(at, open))
    if (xml[open + 1] === '!' || xml[open + 1] === '?') {
      at = skipMarkup(xml, open)
      if (at < 0) return
      continue
    }
    const end = tagEnd(xml, open + 1)
    if (end < 0) return
    visit.tag(readTag(xml.slice(open + 1, end)))
    at = end + 1
  }
}

// The value of attribute `name` in a tag's attribute text, entities left as
// they are; null when absent.
export function attribute(attrs: string, name: string): string | null {
  let i = 0
  while (i < attrs.length) {
    while (i < attrs.length && /\s/.test(attrs[i])) i++
    const eq = attrs.indexOf('=', i)
    if (eq < 0) return null
    const key = attrs.slice(i, eq).trim()
    let v = eq + 1
    while (v < attrs.length && /\s/.test(attrs[v])) v++
    const quote = attrs[v]
    if (quote !== '"' && quote !== "'") return null
    const close = attrs.indexOf(quote, v + 1)
    if (close < 0) return null
    if (key === name) return attrs.slice(v + 1, close)
    i = close + 1
  }
  return null
}
