import { describe, expect, it, vi } from 'vitest'
import { MAX_JSON_DEPTH, jsonDepthWithin, parseOutsideJson } from '../../shared/bridge/boundedJson'
import { parsePartialModel } from '../../shared/model/partModel'
import { loadAssetIndex } from '../../shared/scene3d/assets'
import { readCreationReply } from '../../panel/lib/creation/clean'
import { parseMemoryImport } from '../../panel/lib/memoryImport'
import { parsePhoneMessage } from '../../panel/lib/phoneRemote'

const arrays = (levels: number) => '['.repeat(levels) + ']'.repeat(levels)
const objects = (levels: number) => '{"a":'.repeat(levels) + '1' + '}'.repeat(levels)
const DEEP = 100_000

describe('outside JSON depth', () => {
  it.each<[string, string, boolean]>([
    ['arrays at the bound', arrays(MAX_JSON_DEPTH), true],
    ['arrays one past', arrays(MAX_JSON_DEPTH + 1), false],
    ['objects at the bound', objects(MAX_JSON_DEPTH), true],
    ['objects one past', objects(MAX_JSON_DEPTH + 1), false],
    ['brackets inside a string', `{"s":"${'['.repeat(2000)}"}`, true],
    ['an escaped quote keeps the string open', '["\\"[[[[", 1]', true],
    ['an escaped backslash ends it', `["\\\\", ${arrays(MAX_JSON_DEPTH)}]`, false],
    ['unclosed and deep', '['.repeat(DEEP), false],
    ['wide, not deep', `[${Array(DEEP).fill('[1]').join(',')}]`, true],
  ])('%s', (_, text, within) => {
    expect(jsonDepthWithin(text)).toBe(within)
  })

  it('refuses a deep text as it refuses one that is not JSON', () => {
    expect(() => parseOutsideJson(arrays(DEEP))).toThrow(SyntaxError)
    expect(() => parseOutsideJson('{oops')).toThrow(SyntaxError)
    expect(parseOutsideJson('{"a":[1]}')).toEqual({ a: [1] })
  })

  it('stray closers buy no depth', () => {
    expect(jsonDepthWithin(']]]][[', 2)).toBe(true)
    expect(jsonDepthWithin(']]]][[[', 2)).toBe(false)
  })
})

describe('the readers of outside JSON keep the bound', () => {
  const deep = arrays(DEEP)

  it.each<[string, () => unknown, unknown]>([
    ['a phone message', () => parsePhoneMessage(`{"t":"act","a":"click","x":${arrays(600)}}`), null],
    ['a model part', () => parsePartialModel(`{"parts":[{"shape":"box","x":${deep}}]`).parts, []],
    ['a creation reply', () => readCreationReply(`{"title":"T","x":${deep}}`), null],
    [
      'a memory file, read as lines instead',
      () => parseMemoryImport(`{"items":[{"title":"likes green tea"}],"x":${deep}}`).map((i) => i.title),
      [],
    ],
  ])('%s', (_, read, refused) => {
    expect(read()).toEqual(refused)
  })

  it('the model index from the server', async () => {
    const index = `{"models":{"heart":{"url":"/models/heart.glb","scale":2}},"x":${deep}}`
    const fetcher = vi.fn(async () => new Response(index, { status: 200 }))
    const assets = await loadAssetIndex('https://api.mentovo.example', fetcher as unknown as typeof fetch)
    expect(fetcher).toHaveBeenCalledTimes(1)
    expect(assets.entry('heart')).toBeUndefined()
  })
})
