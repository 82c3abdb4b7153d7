// Boards on disk: IndexedDB database "qev", store "kv". A board's record is
// small; every large picture (an image, a deck slide) is its own record,
// written once, so a save and the rescue copy stay quick however many
// pictures the board holds. The rescue copy ("<key>.pending") is written
// when the page goes away with a change not yet saved: to IndexedDB, and,
// because a page that is closing may not see its database write finish, to
// page storage at once too; with the pictures kept apart it fits there.

import { readJson, removeKey, writeKey } from '../../shared/bridge/storage'
import type { EmbedItem, Item, View } from './items'

export interface BoardRecord {
  items: Item[]
  view: View
  light: boolean
  at: number
}

const DB = 'qev'
const STORE = 'kv'
const REF = '@blob:'
// Pictures longer than this go to records of their own.
const INLINE_LIMIT = 16 * 1024

export const boardKey = (id: string) => (id === 'b1' ? 'qev.studio' : `qev.studio.${id}`)
export const pendingKey = (id: string) => `${boardKey(id)}.pending`

let opened: Promise<IDBDatabase> | null = null
function db(): Promise<IDBDatabase> {
  opened ??= new Promise((ok, bad) => {
    const req = indexedDB.open(DB, 1)
    req.onupgradeneeded = () => req.result.createObjectStore(STORE)
    req.onsuccess = () => {
      // Another page deleting or upgrading the database goes first.
      req.result.onversionchange = () => {
        req.result.close()
        opened = null
      }
      ok(req.result)
    }
    req.onerror = () => bad(req.error)
  })
  opened.catch(() => (opened = null))
  return opened
}

function done(tx: IDBTransaction): Promise<void> {
  return new Promise((ok, bad) => {
    tx.oncomplete = () => ok()
    tx.onerror = () => bad(tx.error)
    tx.onabort = () => bad(tx.error ?? new Error('The save was stopped.'))
  })
}

async function put(entries: [string, unknown][]): Promise<void> {
  const tx = (await db()).transaction(STORE, 'readwrite')
  const store = tx.objectStore(STORE)
  for (const [k, v] of entries) store.put(v, k)
  await done(tx)
}

async function get(keys: string[]): Promise<unknown[]> {
  const tx = (await db()).transaction(STORE, 'readonly')
  const store = tx.objectStore(STORE)
  const reqs = keys.map((k) => store.get(k))
  await done(tx)
  return reqs.map((r) => r.result)
}

async function remove(range: IDBKeyRange | string): Promise<void> {
  const tx = (await db()).transaction(STORE, 'readwrite')
  tx.objectStore(STORE).delete(range)
  await done(tx)
}

// The record as stored: no "born", nothing streaming, large pictures as
// references. Returns the record and the picture records it refers to.
export function storedForm(
  key: string,
  items: Item[],
  view: View,
  light: boolean,
  at: number,
): { record: BoardRecord; blobs: [string, string][] } {
  const blobs: [string, string][] = []
  const outline = (src: string, name: string) => {
    if (src.length <= INLINE_LIMIT || src.startsWith(REF)) return src
    const ref = `${key}#${name}`
    blobs.push([ref, src])
    return REF + ref
  }
  const stored = items.map((it): Item => {
    const { born: _born, ...rest } = it
    if (rest.kind === 'image') return { ...rest, src: outline(rest.src, rest.id) }
    if (rest.kind === 'embed') {
      const e: EmbedItem = { ...rest, streaming: false }
      if (e.slides) e.slides = e.slides.map((s, n) => outline(s, `${e.id}.${n}`))
      return e
    }
    return rest
  })
  return { record: { items: stored, view, light, at }, blobs }
}

async function resolve(record: BoardRecord): Promise<BoardRecord> {
  const refs = new Set<string>()
  const note = (s: string) => s.startsWith(REF) && refs.add(s.slice(REF.length))
  for (const it of record.items) {
    if (it.kind === 'image') note(it.src)
    if (it.kind === 'embed') it.slides?.forEach(note)
  }
  const keys = [...refs]
  const values = keys.length ? await get(keys) : []
  const found = new Map(keys.map((k, i) => [k, typeof values[i] === 'string' ? (values[i] as string) : '']))
  const inline = (s: string) => (s.startsWith(REF) ? (found.get(s.slice(REF.length)) ?? '') : s)
  const items = record.items.map((it): Item => {
    if (it.kind === 'image') return { ...it, src: inline(it.src) }
    if (it.kind === 'embed' && it.slides) return { ...it, slides: it.slides.map(inline) }
    return it
  })
  return { ...record, items }
}

const isRecord = (v: unknown): v is BoardRecord => !!v && typeof v === 'object' && Array.isArray((v as BoardRecord).items)

export class BoardStore {
  // Picture records known to be on disk: never written twice.
  private written = new Set<string>()

  async save(id: string, items: Item[], view: View, light: boolean, rescue = false): Promise<void> {
    const key = boardKey(id)
    const { record, blobs } = storedForm(key, items, view, light, Date.now())
    const fresh = blobs.filter(([k]) => !this.written.has(k))
    if (rescue) writeKey(pendingKey(id), JSON.stringify(record))
    // Pictures first, in the same transaction as the record that names them.
    await put([...fresh, [rescue ? pendingKey(id) : key, record]])
    fresh.forEach(([k]) => this.written.add(k))
  }

  // The board as last saved, with a newer rescue copy taking its place.
  async load(id: string): Promise<BoardRecord | null> {
    const key = boardKey(id)
    let [main, pending] = await get([key, pendingKey(id)])
    // A board kept in page storage by an older version moves over.
    if (!isRecord(main)) {
      const old = readJson(key)
      if (isRecord(old)) {
        main = old
        await put([[key, old]])
        removeKey(key)
      }
    }
    const oldPending = readJson(pendingKey(id))
    if (isRecord(oldPending) && (!isRecord(pending) || oldPending.at > pending.at)) pending = oldPending
    removeKey(pendingKey(id))
    if (isRecord(pending) && (!isRecord(main) || pending.at > main.at)) {
      main = pending
      await put([[key, pending]])
    }
    if (isRecord(pending)) await remove(pendingKey(id))
    return isRecord(main) ? resolve(main) : null
  }

  // The board's record, its rescue copy and its pictures.
  async drop(id: string): Promise<void> {
    const key = boardKey(id)
    await remove(key)
    await remove(pendingKey(id))
    await remove(IDBKeyRange.bound(`${key}#`, `${key}#\uffff`))
  }
}
