import { describe, expect, it } from 'vitest'
import { blenderNodeIds, MAX_BLENDER_PARTS } from '../../shared/model/blenderNodeIds'
// The same table the real Blender build is checked against.
import fixture from '../../../tests/board/fixtures/blender_node_ids.json'

describe('blenderNodeIds', () => {
  it('names nodes as the build script does', () => {
    expect(blenderNodeIds(fixture.parts)).toEqual(fixture.ids)
  })

  it('builds nothing from a list that is not one, and at most the part limit', () => {
    expect(blenderNodeIds(undefined)).toEqual([])
    expect(blenderNodeIds({ id: 'a' })).toEqual([])
    const many = Array.from({ length: MAX_BLENDER_PARTS + 5 }, () => ({ id: 'bolt' }))
    const ids = blenderNodeIds(many)
    expect(ids).toHaveLength(MAX_BLENDER_PARTS)
    expect(new Set(ids).size).toBe(MAX_BLENDER_PARTS)
    expect(ids[79]).toBe('bolt-80')
  })
})
