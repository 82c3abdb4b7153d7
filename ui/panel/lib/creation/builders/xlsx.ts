import ExcelJS from 'exceljs'
import type { Cell, SheetContent } from '../kinds'
import { ACCENT, NAVY } from './theme'

export function sheetName(title: string): string {
  const name = title
    .replace(/[[\]:*?/\\']/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .slice(0, 31)
    .trim()
  return name || 'Sheet'
}

const widthOf = (c: Cell) => (typeof c === 'object' ? 12 : String(c).length)

export async function makeXlsx(record: SheetContent): Promise<Uint8Array> {
  const book = new ExcelJS.Workbook()
  book.creator = 'Mentovo'
  book.title = record.title
  book.created = new Date()
  book.calcProperties = { fullCalcOnLoad: true }
  const sheet = book.addWorksheet(sheetName(record.title), {
    views: [{ state: 'frozen', ySplit: 1 }],
    properties: { tabColor: { argb: `FF${ACCENT}` } },
  })
  const head = sheet.addRow(record.columns)
  head.height = 22
  head.eachCell((cell) => {
    cell.font = { bold: true, color: { argb: 'FFFFFFFF' } }
    cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: `FF${NAVY}` } }
    cell.alignment = { vertical: 'middle' }
    cell.border = { bottom: { style: 'medium', color: { argb: `FF${ACCENT}` } } }
  })
  for (const r of record.rows) {
    const row = sheet.addRow(r.map((c) => (typeof c === 'object' ? { formula: c.f } : c)))
    r.forEach((c, i) => {
      if (typeof c === 'object') row.getCell(i + 1).font = { bold: true, color: { argb: 'FF1F3FA8' } }
    })
  }
  record.columns.forEach((name, i) => {
    const longest = Math.max(name.length, ...record.rows.map((r) => widthOf(r[i] ?? '')))
    sheet.getColumn(i + 1).width = Math.min(50, Math.max(10, longest + 2))
  })
  if (record.columns.length && record.rows.length)
    sheet.autoFilter = { from: { row: 1, column: 1 }, to: { row: 1, column: record.columns.length } }
  return new Uint8Array(await book.xlsx.writeBuffer())
}
