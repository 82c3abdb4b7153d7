// The pairing box of the Devices tab: the QR code the phone scans and the
// dates of the trusted phones.

import qrcode from 'qrcode-generator'

export interface Pairing {
  code: unknown
  minutes: unknown
  url: unknown
}

export interface TrustedPhone {
  id: string
  name: string
  created: string
  seen: string
}

const CELL = 4
const MARGIN_CELLS = 2

// The address the QR code carries: the phone page with the code it would
// otherwise be typed into.
export function pairingLink(p: Pairing): string | null {
  if (typeof p.url !== 'string' || !p.url || typeof p.code !== 'string' || !/^\d{6}$/.test(p.code)) return null
  return `${p.url}#code=${p.code}`
}

// The QR code as one SVG path: cells of 4 units and a margin of 2 cells.
export function qrDrawing(text: string): { size: number; d: string } {
  const qr = qrcode(0, 'M')
  qr.addData(text)
  qr.make()
  const n = qr.getModuleCount()
  const parts: string[] = []
  for (let r = 0; r < n; r++) {
    for (let c = 0; c < n; c++) {
      if (qr.isDark(r, c)) parts.push(`M${(c + MARGIN_CELLS) * CELL} ${(r + MARGIN_CELLS) * CELL}h${CELL}v${CELL}h-${CELL}z`)
    }
  }
  return { size: (n + 2 * MARGIN_CELLS) * CELL, d: parts.join('') }
}

// Day and short month name in the user's language; empty when unreadable.
export function shortDate(value: unknown, locale?: string): string {
  if (typeof value !== 'string' && typeof value !== 'number') return ''
  const date = new Date(value)
  if (Number.isNaN(date.getTime())) return ''
  return date.toLocaleDateString(locale, { day: 'numeric', month: 'short' })
}

export function trustedPhones(reply: unknown): TrustedPhone[] {
  const list = (reply as { devices?: unknown })?.devices
  if (!Array.isArray(list)) return []
  return list
    .filter((p): p is Record<string, unknown> => !!p && typeof p === 'object' && typeof p.id === 'string')
    .map((p) => ({ id: p.id as string, name: String(p.name ?? ''), created: String(p.created ?? ''), seen: String(p.seen ?? '') }))
}
