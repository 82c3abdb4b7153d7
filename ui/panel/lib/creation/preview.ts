import {
  creationKinds,
  type CertificateContent,
  type CreationKind,
  type DocContent,
  type SheetContent,
  type SlidesContent,
  type TableContent,
  type Cell,
} from './kinds'

export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;')
}

const e = escapeHtml
const tag = (name: string, text: string, cls = '') => (text ? `<${name}${cls ? ` class="${cls}"` : ''}>${e(text)}</${name}>` : '')
const list = (name: 'ul' | 'ol', items: string[], start = 1) =>
  items.length
    ? `<${name}${name === 'ol' && start !== 1 ? ` start="${start}"` : ''}>${items.map((x) => `<li>${e(x)}</li>`).join('')}</${name}>`
    : ''

function certificateHtml(c: CertificateContent): string {
  return (
    `<div class="pv-cert"><div class="pv-brand">MENTOVO</div>${tag('h2', c.title)}<p class="pv-muted">This certifies that</p>` +
    `<p class="pv-recipient">${e(c.recipient)}</p>${tag('p', c.achievement)}` +
    `<div class="pv-cert-foot"><span>Date: ${e(c.date)}</span><span>Issued by: ${e(c.issuer)}</span></div>` +
    `<p class="pv-accent">Not an accredited qualification</p></div>`
  )
}

function slidesHtml(s: SlidesContent): string {
  const cover = `<div class="pv-slide pv-cover"><span class="pv-num">1</span>${tag('h2', s.title)}${tag('p', s.subtitle, 'pv-muted')}</div>`
  const cards = s.slides.map(
    (x, i) =>
      `<div class="pv-slide"><span class="pv-num">${i + 2}</span>${tag('h3', x.title)}${list('ul', x.bullets)}` +
      (x.notes ? `<p class="pv-notes">Notes: ${e(x.notes)}</p>` : '') +
      '</div>',
  )
  return cover + cards.join('')
}

export function columnLetter(index: number): string {
  let n = index + 1
  let out = ''
  while (n > 0) {
    const r = (n - 1) % 26
    out = String.fromCharCode(65 + r) + out
    n = Math.floor((n - 1) / 26)
  }
  return out
}

const cellText = (c: Cell) => (typeof c === 'object' ? `=${c.f}` : typeof c === 'boolean' ? (c ? 'TRUE' : 'FALSE') : String(c))

function sheetHtml(s: SheetContent): string {
  const head = `<tr><th></th>${s.columns.map((_, i) => `<th>${columnLetter(i)}</th>`).join('')}</tr>`
  const names = `<tr><th>1</th>${s.columns.map((c) => `<td class="pv-head">${e(c)}</td>`).join('')}</tr>`
  const rows = s.rows.map(
    (r, i) =>
      `<tr><th>${i + 2}</th>${r.map((c) => `<td${typeof c === 'object' ? ' class="pv-formula"' : ''}>${e(cellText(c))}</td>`).join('')}</tr>`,
  )
  return `${tag('h2', s.title)}<table class="pv-grid">${head}${names}${rows.join('')}</table>`
}

function tableHtml(t: TableContent | null): string {
  if (!t) return ''
  const head = `<tr>${t.columns.map((c) => `<th>${e(c)}</th>`).join('')}</tr>`
  return `<table class="pv-table">${head}${t.rows.map((r) => `<tr>${r.map((c) => `<td>${e(c)}</td>`).join('')}</tr>`).join('')}</table>`
}

function docHtml(d: DocContent, worksheet: boolean): string {
  let n = 1
  const parts = [tag('h2', d.title), tag('p', d.subtitle, 'pv-muted')]
  if (worksheet) parts.push('<p class="pv-name">Name: ________\u00a0Date: ________</p>')
  for (const s of d.sections) {
    parts.push(
      tag('h3', s.heading),
      ...s.paragraphs.map((p) => tag('p', p)),
      list('ul', s.bullets),
      list('ol', s.questions, n),
      tableHtml(s.table),
    )
    n += s.questions.length
  }
  return parts.join('')
}

export function previewHtml(kind: CreationKind, record: unknown): string {
  switch (creationKinds[kind].shape) {
    case 'cert':
      return certificateHtml(record as CertificateContent)
    case 'slides':
      return slidesHtml(record as SlidesContent)
    case 'sheet':
      return sheetHtml(record as SheetContent)
    default:
      return docHtml(record as DocContent, kind === 'pdf-worksheet')
  }
}
