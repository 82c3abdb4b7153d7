import { describe, expect, it } from 'vitest'
import { escapeHtml, plainText, renderInline, renderMarkdown } from '../../panel/lib/markdown'

// Whatever the model writes, no tag or attribute of its own may reach the page.
function assertInert(html: string) {
  const tags = [...html.matchAll(/<\/?([a-z0-9]+)([^>]*)>/gi)]
  const allowed = new Set([
    'p',
    'br',
    'strong',
    'em',
    'code',
    'pre',
    'ul',
    'ol',
    'li',
    'a',
    'div',
    'table',
    'thead',
    'tbody',
    'tr',
    'th',
    'td',
  ])
  for (const [, name, attrs] of tags) {
    expect(allowed.has(name.toLowerCase()), `tag ${name}`).toBe(true)
    const clean = attrs.trim()
    expect(clean === '' || /^(class="(h|tw)"|data-href="https:\/\/[^"&<>\s]+")$/.test(clean), `attrs ${clean}`).toBe(true)
  }
}

describe('renderMarkdown with hostile input', () => {
  const hostile: [string, string][] = [
    ['script tag', '<script>alert(1)</script>'],
    ['img onerror', 'see <img src=x onerror="alert(1)">'],
    ['quote in link text', '[a" onclick="x](https://example.org/page)'],
    ['quote in address', '[x](https://example.org/"onmouseover=alert(1))'],
    ['javascript link', '[x](javascript:alert(1))'],
    ['html in table', '| <b>a</b> | <svg onload=x> |\n|---|---|\n| 1 | 2 |'],
    ['html in list', '- <iframe src=x>\n1. <a href=x>'],
    ['unclosed fence', 'Here:\n```html\n<script>alert(1)</script>\n<img src=x onerror=y>'],
    ['closed fence', '```\n<b>bold</b>\n```'],
    ['placeholder characters', '\u00010\u0002 [a](https://example.org/abcd) \u00011\u0002'],
    ['heading with html', '## <script>x</script> **bold**'],
  ]
  it.each(hostile)('%s stays inert', (_, input) => {
    assertInert(renderMarkdown(input))
  })

  it('an unterminated fence still renders escaped code', () => {
    expect(renderMarkdown('Run:\n```js\nif (a < b) alert("x")')).toBe(
      '<p>Run:</p><pre><code>if (a &lt; b) alert(&quot;x&quot;)</code></pre>',
    )
  })
})

describe('renderMarkdown structure', () => {
  const cases: [string, string, string][] = [
    ['paragraph lines joined by br', 'one\ntwo\n\nthree', '<p>one<br>two</p><p>three</p>'],
    ['bullets then numbers switch lists', '- a\n* b\n1. c\n2) d', '<ul><li>a</li><li>b</li></ul><ol><li>c</li><li>d</li></ol>'],
    ['heading drops inner strong', '## The **big** one', '<p class="h"><strong>The big one</strong></p>'],
    [
      'separator row dropped',
      '| a | b |\n|:--|--:|\n| 1 | 2 |',
      '<div class="tw"><table><thead><tr><th>a</th><th>b</th></tr></thead><tbody><tr><td>1</td><td>2</td></tr></tbody></table></div>',
    ],
    ['separators alone render nothing', '|---|---|\n| -- | :--: |', ''],
    ['carriage returns removed', 'a\r\nb', '<p>a<br>b</p>'],
    ['fence drops the language', '```python\nx = 1\n```', '<pre><code>x = 1</code></pre>'],
  ]
  it.each(cases)('%s', (_, input, html) => {
    expect(renderMarkdown(input)).toBe(html)
  })

  it('a 10-column table shows 8', () => {
    const row = '|' + Array.from({ length: 10 }, (_, i) => ` c${i} `).join('|') + '|'
    expect(renderMarkdown(row).match(/<th>/g)).toHaveLength(8)
  })
})

describe('renderInline', () => {
  const cases: [string, string, string][] = [
    ['https link', '[Docs](https://example.org/a?b=1)', '<a data-href="https://example.org/a?b=1">Docs</a>'],
    ['http link stays text', '[Docs](http://example.org/a)', '[Docs](http://example.org/a)'],
    ['ampersand in address stays text', '[D](https://example.org/?a=1&b=2)', '[D](https://example.org/?a=1&amp;b=2)'],
    ['address keeps its asterisks', '[x](https://x.org/**a**)', '<a data-href="https://x.org/**a**">x</a>'],
    ['code keeps its stars', 'run `a**b**c` now', 'run <code>a**b**c</code> now'],
    ['strong', 'a **b** c', 'a <strong>b</strong> c'],
    ['em after blank, before punctuation', 'an *idea*, yes', 'an <em>idea</em>, yes'],
    ['em after paren', '(*x*)', '(<em>x</em>)'],
    ['no em inside a word', 'a*b*c', 'a*b*c'],
    ['no em before a letter', '*a*b', '*a*b'],
    ['escapes', '<a & "b">', '&lt;a &amp; &quot;b&quot;&gt;'],
  ]
  it.each(cases)('%s', (_, input, html) => {
    expect(renderInline(input)).toBe(html)
  })

  it('escapeHtml covers the four characters', () => {
    expect(escapeHtml(`<>&"'`)).toBe(`&lt;&gt;&amp;&quot;'`)
  })

  it('plainText strips marks and keeps link text', () => {
    expect(plainText('## Title\n**Bold** `code` [site](https://x.org/abc)\n```\nx\n```')).toBe('Title\nBold code site\n\nx\n')
  })
})
