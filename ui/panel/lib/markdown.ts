// The answer renderer: everything from the model is escaped first, and only the
// tags built here reach the page.
const MAX_COLS = 8
const CACHE_SIZE = 300

export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;')
}

const HOLD_OPEN = '\u0001'
const HOLD_CLOSE = '\u0002'
// The markers may not come from the text itself.
// eslint-disable-next-line no-control-regex -- they are control characters
const HOLD_MARKS = /[\u0001\u0002]/g
const LINK = /\[([^\]\n]{1,120})\]\((https:\/\/[^\s)&"<>]{4,500})\)/g
const CODE = /`([^`\n]+)`/g
const STRONG = /\*\*(.+?)\*\*/g
const EM = /(^|[\s(])\*([^*\s](?:[^*\n]*?[^*\s])?)\*(?=$|[\s).,!?:;])/g

function emphasis(html: string): string {
  return html.replace(STRONG, '<strong>$1</strong>').replace(EM, '$1<em>$2</em>')
}

// Code spans and links are set aside before emphasis so that their contents
// (and a link's address) never pick up tags.
export function renderInline(text: string): string {
  const held: string[] = []
  const hold = (html: string) => `${HOLD_OPEN}${held.push(html) - 1}${HOLD_CLOSE}`
  let html = escapeHtml(text.replace(HOLD_MARKS, ''))
  html = html.replace(CODE, (_, code: string) => hold(`<code>${code}</code>`))
  html = html.replace(LINK, (_, label: string, href: string) => hold(`<a data-href="${href}">${emphasis(label)}</a>`))
  html = emphasis(html)
  const restore = (s: string): string =>
    s.replace(new RegExp(`${HOLD_OPEN}(\\d+)${HOLD_CLOSE}`, 'g'), (_, i: string) => restore(held[Number(i)]))
  return restore(html)
}

const TABLE_ROW = /^\s*\|.*\|\s*$/
const SEPARATOR = /^:?-{2,}:?$/
const FENCE = /^\s*```/
const BULLET = /^\s*[-*•]\s+(.*)$/
const NUMBERED = /^\s*\d{1,2}[.)]\s+(.*)$/
const HEADING = /^\s*#{1,4}\s+(.*)$/

function splitRow(line: string): string[] {
  const inner = line.trim().slice(1, -1)
  return inner
    .split('|')
    .map((c) => c.trim())
    .slice(0, MAX_COLS)
}

function tableHtml(rows: string[][]): string {
  const kept = rows.filter((r) => !r.every((c) => SEPARATOR.test(c)))
  if (kept.length === 0) return ''
  const [head, ...body] = kept
  const th = head.map((c) => `<th>${renderInline(c)}</th>`).join('')
  const tb = body.map((r) => `<tr>${r.map((c) => `<td>${renderInline(c)}</td>`).join('')}</tr>`).join('')
  return `<div class="tw"><table><thead><tr>${th}</tr></thead><tbody>${tb}</tbody></table></div>`
}

function codeHtml(lines: string[]): string {
  return `<pre><code>${escapeHtml(lines.join('\n'))}</code></pre>`
}

export function renderMarkdown(text: string): string {
  const out: string[] = []
  let para: string[] = []
  let list: { tag: 'ul' | 'ol'; items: string[] } | null = null
  let table: string[][] = []
  let code: string[] | null = null

  const closePara = () => {
    if (para.length) out.push(`<p>${para.map(renderInline).join('<br>')}</p>`)
    para = []
  }
  const closeList = () => {
    if (list) out.push(`<${list.tag}>${list.items.map((i) => `<li>${renderInline(i)}</li>`).join('')}</${list.tag}>`)
    list = null
  }
  const closeTable = () => {
    if (table.length) out.push(tableHtml(table))
    table = []
  }
  const addItem = (tag: 'ul' | 'ol', item: string) => {
    closePara()
    if (list && list.tag !== tag) closeList()
    if (!list) list = { tag, items: [] }
    list.items.push(item)
  }

  for (const line of text.replace(/\r/g, '').split('\n')) {
    if (code) {
      if (FENCE.test(line)) {
        out.push(codeHtml(code))
        code = null
      } else {
        code.push(line)
      }
      continue
    }
    if (TABLE_ROW.test(line) && line.trim().length >= 2) {
      closePara()
      closeList()
      table.push(splitRow(line))
      continue
    }
    closeTable()
    let m: RegExpMatchArray | null
    if (FENCE.test(line)) {
      closePara()
      closeList()
      code = []
    } else if ((m = line.match(BULLET))) {
      addItem('ul', m[1])
    } else if ((m = line.match(NUMBERED))) {
      addItem('ol', m[1])
    } else if ((m = line.match(HEADING))) {
      closePara()
      closeList()
      const inner = renderInline(m[1].trim()).replace(/<\/?strong>/g, '')
      out.push(`<p class="h"><strong>${inner}</strong></p>`)
    } else if (line.trim()) {
      closeList()
      para.push(line.trim())
    } else {
      closePara()
      closeList()
    }
  }
  // An answer still streaming often ends inside a fence: it is code all the same.
  if (code) out.push(codeHtml(code))
  closeTable()
  closePara()
  closeList()
  return out.join('')
}

export function plainText(text: string): string {
  return text
    .replace(/```/g, '')
    .replace(/\*\*/g, '')
    .replace(/`/g, '')
    .replace(/^\s*#{1,4}\s+/gm, '')
    .replace(/\[([^\]\n]{1,120})\]\(([^)\s]+)\)/g, '$1')
}

const cache = new Map<string, string>()

export function renderCached(text: string): string {
  const hit = cache.get(text)
  if (hit !== undefined) {
    cache.delete(text)
    cache.set(text, hit)
    return hit
  }
  const html = renderMarkdown(text)
  cache.set(text, html)
  if (cache.size > CACHE_SIZE) cache.delete(cache.keys().next().value as string)
  return html
}
