// Reading model-written scene values: every value is replaced by a safe one,
// nothing is ever rejected.

import { cutChars } from '../bridge/text'

export type Json = unknown
export type JsonObject = Record<string, unknown>

export function isObject(v: unknown): v is JsonObject {
  return typeof v === 'object' && v !== null && !Array.isArray(v)
}

// A list's first `max` elements; missing or empty text is no list, and any
// other single value is a list of that one value.
export function listOf(v: unknown, max: number): unknown[] {
  if (v === undefined || v === null || v === '') return []
  const list = Array.isArray(v) ? v : [v]
  return list.slice(0, max)
}

// Numbers, booleans and text become text cut to `max` characters; missing
// values, objects and lists become the empty text.
export function textOf(v: unknown, max: number): string {
  if (typeof v === 'string') return cutChars(v, max)
  if (typeof v === 'number' || typeof v === 'boolean' || typeof v === 'bigint') return cutChars(String(v), max)
  return ''
}

// Numbers and numeric text, clamped; anything else (and infinities) is the default.
export function numberOf(v: unknown, fallback: number, lo: number, hi: number): number {
  let n = Number.NaN
  if (typeof v === 'number') n = v
  else if (typeof v === 'string' && v.trim() !== '') n = Number(v)
  if (!Number.isFinite(n)) n = fallback
  return Math.min(hi, Math.max(lo, n))
}

export function numbersOf(v: unknown, count: number, fallback: number, lo: number, hi: number): number[] {
  const list = Array.isArray(v) ? v : []
  return Array.from({ length: count }, (_, i) => numberOf(list[i], fallback, lo, hi))
}

export function booleanOf(v: unknown): boolean {
  return v === true || v === 1 || v === 'true'
}

// A colour name or "#" hex, kept only when it is short text.
export function colourOf(v: unknown): string | undefined {
  return typeof v === 'string' && v.length < 40 ? v : undefined
}

// Sets or removes a key, so an unusable value never lingers.
export function setOrDrop(o: JsonObject, key: string, v: unknown): void {
  if (v === undefined) delete o[key]
  else o[key] = v
}
