// Seeded property loops for the pages' readers of outside data. Each case
// takes one saved input of fuzz/corpus/<name>/ (each is first run as it is)
// and changes it with a generator of fixed seed, so a failing case is named
// by its number and comes back the same on every run. By default a few
// hundred cases run; FUZZ_LONG=1 keeps going for FUZZ_SECONDS (600).

import { readFileSync, readdirSync } from 'node:fs'
import { join } from 'node:path'

const CORPUS = new URL('../../../fuzz/corpus/', import.meta.url).pathname
const SEED = 0x5eed
export const LONG = process.env.FUZZ_LONG === '1'
const CASES = 300
const SECONDS = Number(process.env.FUZZ_SECONDS ?? 600)
// The test's own timeout: the long mode's time and room to finish a case.
export const LOOP_TIMEOUT = LONG ? (SECONDS + 120) * 1000 : 120_000

export type Random = () => number

// mulberry32: small, fast and the same everywhere.
export function seededRandom(seed: number): Random {
  let a = seed >>> 0
  return () => {
    a = (a + 0x6d2b79f5) >>> 0
    let t = a
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
}

export const below = (rand: Random, n: number) => Math.floor(rand() * n)
export const pick = <T>(rand: Random, list: readonly T[]): T => list[below(rand, list.length)]

export function corpus(name: string): Uint8Array[] {
  const dir = join(CORPUS, name)
  return readdirSync(dir)
    .sort()
    .map((f) => new Uint8Array(readFileSync(join(dir, f))))
}

const INTERESTING = [0, 1, 0x7f, 0x80, 0xff, 0x3c, 0x3e, 0x22, 0x26, 0x2f]

// One to four byte-level changes: flips, replaced and inserted bytes, cut,
// repeated and spliced stretches (a stretch repeated many times makes the
// large inputs where slow readers show).
export function mutateBytes(rand: Random, input: Uint8Array, others: Uint8Array[]): Uint8Array {
  let b = Array.from(input)
  // Spreads would overflow the stack on the large pieces made here.
  const splice = (at: number, remove: number, insert: number[]) => (b = b.slice(0, at).concat(insert, b.slice(at + remove)))
  for (let n = 1 + below(rand, 4); n > 0; n--) {
    const at = below(rand, b.length + 1)
    const len = 1 + below(rand, Math.max(1, Math.min(64, b.length - at)))
    switch (below(rand, 7)) {
      case 0:
        if (at < b.length) b[at] ^= 1 << below(rand, 8)
        break
      case 1:
        if (at < b.length) b[at] = pick(rand, INTERESTING)
        break
      case 2:
        splice(
          at,
          0,
          Array.from({ length: 1 + below(rand, 8) }, () => below(rand, 256)),
        )
        break
      case 3:
        splice(at, len, [])
        break
      case 4: {
        const piece = b.slice(at, at + len)
        const times = below(rand, 4) === 0 ? 200 + below(rand, 2000) : 1 + below(rand, 8)
        splice(at, 0, ([] as number[]).concat(...Array.from({ length: times }, () => piece)))
        break
      }
      case 5: {
        const other = pick(rand, others)
        const from = below(rand, other.length + 1)
        splice(at, len, Array.from(other.subarray(from, from + 1 + below(rand, 256))))
        break
      }
      default:
        b = b.slice(0, at)
    }
  }
  return Uint8Array.from(b)
}

const STRINGS = [
  '',
  ' ',
  '0',
  '-1',
  '1e999',
  'NaN',
  'true',
  '#fff',
  'title',
  'steps',
  '__proto__',
  'constructor',
  'toString',
  'valueOf',
  '😀',
  '\u0000',
  '\ud800',
  'é'.repeat(130),
  'x'.repeat(1000),
]
const NUMBERS = [0, -0, 1, -1, 0.5, 3, 17, 2 ** 31, 2 ** 53, -(2 ** 53), 1e308, -1e308, 5e-324]

// Mostly the keys the saved inputs use, sometimes odd ones.
const keyOf = (rand: Random, keys: string[]) => (keys.length && rand() < 0.8 ? pick(rand, keys) : pick(rand, STRINGS))

// Any JSON value, at most `depth` levels deep, its keys drawn from `keys`.
export function randomJson(rand: Random, keys: string[], depth: number): unknown {
  switch (below(rand, depth > 0 ? 7 : 5)) {
    case 0:
      return null
    case 1:
      return rand() < 0.5
    case 2:
      return pick(rand, NUMBERS)
    case 3:
      return rand() < 0.5 ? pick(rand, STRINGS) : rand() * 2000 - 1000
    case 4:
      return pick(rand, keys.length ? keys : STRINGS)
    case 5:
      return Array.from({ length: below(rand, 6) }, () => randomJson(rand, keys, depth - 1))
    default:
      return Object.fromEntries(Array.from({ length: below(rand, 5) }, () => [keyOf(rand, keys), randomJson(rand, keys, depth - 1)]))
  }
}

export function keysOf(v: unknown, into = new Set<string>()): Set<string> {
  if (Array.isArray(v)) v.forEach((x) => keysOf(x, into))
  else if (v && typeof v === 'object') {
    for (const [k, x] of Object.entries(v)) {
      into.add(k)
      keysOf(x, into)
    }
  }
  return into
}

// Sets a key as JSON.parse would: "__proto__" too is an own key; a list
// takes a new entry at its end.
function put(c: unknown[] | Record<string, unknown>, key: string, value: unknown) {
  if (Array.isArray(c) && !/^\d+$/.test(key)) c.push(value)
  else Object.defineProperty(c, key, { value, enumerable: true, writable: true, configurable: true })
}

// A copy with one to four places changed: a value replaced, a key dropped
// or added, a list entry repeated many times.
export function mutateJson(rand: Random, value: unknown, keys: string[]): unknown {
  let root = JSON.parse(JSON.stringify(value)) as unknown
  for (let n = 1 + below(rand, 4); n > 0; n--) {
    const containers: (unknown[] | Record<string, unknown>)[] = []
    const walk = (v: unknown) => {
      if (v && typeof v === 'object') {
        containers.push(v as Record<string, unknown>)
        Object.values(v).forEach(walk)
      }
    }
    walk(root)
    if (!containers.length) {
      root = randomJson(rand, keys, 3)
      continue
    }
    const c = pick(rand, containers)
    const slots = Array.isArray(c) ? c.map((_, i) => String(i)) : Object.keys(c)
    const slot = slots.length ? pick(rand, slots) : keyOf(rand, keys)
    switch (below(rand, 4)) {
      case 0:
        if (Array.isArray(c)) c.splice(Number(slot), 1)
        else delete c[slot]
        break
      case 1:
        if (Array.isArray(c) && c.length) {
          const copies = Array.from({ length: 1 + below(rand, 60) }, () => c[Number(slot)])
          c.push(...copies)
        } else put(c, keyOf(rand, keys), randomJson(rand, keys, 2))
        break
      default:
        put(c, slot, randomJson(rand, keys, 3))
    }
  }
  // Through JSON text, so that the value is one a reader could receive.
  return JSON.parse(JSON.stringify(root))
}

// Runs `check` on every saved input, then on changed ones until the cases or
// the long mode's time run out; a failure names the case that broke.
export async function propertyLoop<T>(
  name: string,
  seeds: T[],
  mutate: (rand: Random, seed: T) => T,
  check: (input: T) => void | Promise<void>,
): Promise<number> {
  const rand = seededRandom(SEED)
  const started = Date.now()
  let ran = 0
  const runCase = async (input: T, label: string) => {
    try {
      await check(input)
    } catch (e) {
      const shown = input instanceof Uint8Array ? `base64 ${Buffer.from(input).toString('base64')}` : JSON.stringify(input)
      throw new Error(`${name}: ${label} broke: ${(e as Error).message}\ninput: ${shown.slice(0, 4000)}`, { cause: e })
    }
    ran++
  }
  for (const [i, seed] of seeds.entries()) await runCase(seed, `saved input ${i}`)
  for (let n = 0; LONG ? Date.now() - started < SECONDS * 1000 : n < CASES; n++) {
    await runCase(mutate(rand, pick(rand, seeds)), `case ${n} (seed ${SEED})`)
  }
  if (LONG) console.log(`${name}: ${ran} cases in ${Math.round((Date.now() - started) / 1000)} s`)
  return ran
}
