// The built files open in an office suite: LibreOffice converts the Word,
// Excel and slide files to PDF, poppler renders every PDF to PNG (saved with
// the page screenshots), and the sheet's formulas give their totals in CSV.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'

const ui = new URL('../..', import.meta.url).pathname
const work = mkdtempSync(join(tmpdir(), 'mentovo-docs-'))
const files = join(work, 'files')
const converted = join(work, 'converted')
const shots = resolve(process.env.MENTOVO_SHOTS || join(ui, 'test-results'), 'documents')
mkdirSync(shots, { recursive: true })

const run = (cmd, args, env = {}) =>
  execFileSync(cmd, args, { cwd: ui, env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] }).toString()

// One office start-up for all three documents keeps this quick on small machines.
function soffice(format, inputs) {
  const profile = `file://${join(work, 'profile')}`
  const log = run('soffice', ['--headless', `-env:UserInstallation=${profile}`, '--convert-to', format, '--outdir', converted, ...inputs])
  assert.equal((log.match(/^convert /gm) ?? []).length, inputs.length, log)
}

try {
  run('npx', ['vitest', 'run', 'test/unit/creation_builders.test.ts'], { MENTOVO_DOCS_OUT: files })
  const office = ['docx.docx', 'xlsx.xlsx', 'pptx.pptx'].map((f) => join(files, f))
  soffice('pdf', office)
  soffice('csv', [join(files, 'xlsx.xlsx')])

  const pdfs = [
    ...readdirSync(files)
      .filter((f) => f.endsWith('.pdf'))
      .map((f) => join(files, f)),
    ...readdirSync(converted)
      .filter((f) => f.endsWith('.pdf'))
      .map((f) => join(converted, f)),
  ]
  assert.equal(pdfs.length, 7)
  for (const pdf of pdfs) {
    const name = pdf
      .split('/')
      .pop()
      .replace(/\.pdf$/, '')
    const pages = Number(/Pages:\s+(\d+)/.exec(run('pdfinfo', [pdf]))?.[1])
    assert.ok(pages >= 1, `${name} has pages`)
    run('pdftoppm', ['-png', '-r', '50', pdf, join(shots, name)])
  }
  const rendered = readdirSync(shots).filter((f) => f.endsWith('.png'))
  assert.ok(rendered.length >= pdfs.length)

  const csv = readFileSync(join(converted, 'xlsx.csv'), 'utf8').trim().split('\n')
  assert.equal(csv[0], 'Month,Sales,Costs,Profit')
  assert.equal(csv.at(-1), 'Total,4000.5,2400,1600.5')
  console.log(`ok - documents: 7 kinds built, office files converted, ${rendered.length} pages rendered to ${shots}, totals kept`)
} catch (err) {
  console.error('not ok - documents:', err.stderr?.toString() || err.message)
  process.exitCode = 1
} finally {
  rmSync(work, { recursive: true, force: true })
}
