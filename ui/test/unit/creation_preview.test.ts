import { describe, expect, it } from 'vitest'
import { fileNameFromTitle } from '../../panel/lib/creation/names'
import { columnLetter, previewHtml } from '../../panel/lib/creation/preview'

describe('fileNameFromTitle', () => {
  it.each([
    ['Q1: Sales/Costs?', 'Q1 Sales Costs'],
    ['★★★ !!! ***', 'Mentovo creation'],
    ['', 'Mentovo creation'],
    ['Résumé (draft) - v2_final', 'Résumé (draft) - v2_final'],
    ['a'.repeat(59) + ' bcd', 'a'.repeat(59)],
    ['😀'.repeat(70), 'Mentovo creation'],
  ])('%s', (title, want) => {
    expect(fileNameFromTitle(title)).toBe(want)
  })
})

describe('previewHtml', () => {
  it('escapes every text the model wrote', () => {
    const html = previewHtml('pdf-report', {
      title: '<script>x</script>',
      subtitle: `"quoted" & 'single'`,
      sections: [{ heading: 'H', paragraphs: ['<img onerror=1>'], bullets: [], questions: [], table: { columns: ['<b>'], rows: [['&']] } }],
    })
    expect(html).not.toMatch(/<script|<img|<b>/)
    expect(html).toContain('&lt;script&gt;')
    expect(html).toContain('&quot;quoted&quot; &amp; &#39;single&#39;')
  })

  it('numbers worksheet questions through the whole document', () => {
    const html = previewHtml('pdf-worksheet', {
      title: 'W',
      subtitle: '',
      sections: [
        { heading: 'A', paragraphs: [], bullets: [], questions: ['q1', 'q2'], table: null },
        { heading: 'B', paragraphs: [], bullets: [], questions: ['q3'], table: null },
      ],
    })
    expect(html).toContain('Name: ________\u00a0Date: ________')
    expect(html).toContain('<ol start="3"><li>q3</li></ol>')
  })

  it('shows a sheet with letters, row numbers and formulas', () => {
    const html = previewHtml('xlsx', { title: 'S', columns: ['Item', 'Cost'], rows: [['Tea', { f: 'SUM(B1:B1)' }]] })
    expect(html).toContain('<th>A</th><th>B</th>')
    expect(html).toContain('<th>2</th><td>Tea</td><td class="pv-formula">=SUM(B1:B1)</td>')
    expect([0, 25, 26, 27].map(columnLetter)).toEqual(['A', 'Z', 'AA', 'AB'])
  })
})
