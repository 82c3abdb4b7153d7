// A small reader for the ZIP files of .pptx decks. Every offset and size it
// reads is checked against the file before it is followed, no entry is
// inflated past a cap and one file's entries together not past FILE_CAP, so
// a damaged or hostile file fails rather than exhausting the page.

// size: the stored (compressed) bytes; declared: the size the directory
// claims once inflated, trusted only to refuse early.
export interface ZipEntry {
  name: string
  method: number
  size: number
  declared: number
  start: number
}

export const XML_CAP = 20 * 1024 * 1024
export const PICTURE_CAP = 30 * 1024 * 1024
export const FILE_CAP = 256 * 1024 * 1024

// What is left of one file's FILE_CAP; readEntry charges it with every entry
// it hands out.
export class InflateBudget {
  constructor(public left = FILE_CAP) {}
}

// Reading on would pass the file's cap: the whole file is refused, not just
// the entry.
export class FileTooLarge extends Error {
  constructor() {
    super('file too large')
  }
}
// A deck of more entries than this is not one the studio reads.
const MAX_ENTRIES = 20000

const EOCD = 0x06054b50
const CENTRAL = 0x02014b50
const LOCAL = 0x04034b50

export function zipEntries(bytes: Uint8Array): Map<string, ZipEntry> {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength)
  const u16 = (at: number) => view.getUint16(at, true)
  const u32 = (at: number) => view.getUint32(at, true)
  const fits = (at: number, len: number) => at >= 0 && len >= 0 && at + len <= bytes.length
  let end = -1
  for (let at = bytes.length - 22; at >= 0 && at >= bytes.length - 22 - 65535; at--) {
    if (u32(at) === EOCD) {
      end = at
      break
    }
  }
  if (end < 0) throw new Error('not a zip')
  const count = u16(end + 10)
  let at = u32(end + 16)
  const names = new TextDecoder()
  const entries = new Map<string, ZipEntry>()
  for (let n = 0; n < Math.min(count, MAX_ENTRIES); n++) {
    if (!fits(at, 46) || u32(at) !== CENTRAL) break
    const method = u16(at + 10)
    const size = u32(at + 20)
    const declared = u32(at + 24)
    const nameLen = u16(at + 28)
    const extraLen = u16(at + 30)
    const commentLen = u16(at + 32)
    const local = u32(at + 42)
    if (!fits(at + 46, nameLen)) throw new Error('not a zip')
    const name = names.decode(bytes.subarray(at + 46, at + 46 + nameLen))
    at += 46 + nameLen + extraLen + commentLen
    if (!fits(local, 30) || u32(local) !== LOCAL) continue
    const start = local + 30 + u16(local + 26) + u16(local + 28)
    if (!fits(start, size)) continue
    entries.set(name, { name, method, size, declared, start })
  }
  return entries
}

// The inflated bytes, or null as soon as they pass `limit`.
async function inflate(data: Uint8Array, limit: number): Promise<Uint8Array | null> {
  const stream = new Blob([data as BlobPart]).stream().pipeThrough(new DecompressionStream('deflate-raw'))
  const reader = stream.getReader()
  const chunks: Uint8Array[] = []
  let total = 0
  for (;;) {
    const { done, value } = await reader.read()
    if (done) break
    total += value.length
    if (total > limit) {
      await reader.cancel()
      return null
    }
    chunks.push(value)
  }
  const out = new Uint8Array(total)
  let at = 0
  for (const c of chunks) {
    out.set(c, at)
    at += c.length
  }
  return out
}

// The entry's bytes, at most `cap` of them and no more than the budget has
// left: refused on the declared size before inflating and on the bytes
// actually produced while inflating.
export async function readEntry(bytes: Uint8Array, entry: ZipEntry, cap: number, budget: InflateBudget): Promise<Uint8Array> {
  const data = bytes.subarray(entry.start, entry.start + entry.size)
  if (entry.method !== 0 && entry.method !== 8) throw new Error('unsupported zip method')
  const claimed = entry.method === 0 ? data.length : entry.declared
  if (claimed > cap) throw new Error('too large')
  if (claimed > budget.left) throw new FileTooLarge()
  const out = entry.method === 0 ? data : await inflate(data, Math.min(cap, budget.left))
  if (!out) throw budget.left < cap ? new FileTooLarge() : new Error('too large')
  budget.left -= out.length
  return out
}
