import { describe, expect, it, vi } from 'vitest'
import list from '../../shared/bridge/events.json'
import { dispatchEvent, PAGES_EVENT_TYPES, PROGRAM_EVENT_TYPES, readEvent, type PageEvent } from '../../shared/bridge/events'

describe('page events', () => {
  // The program's emitters are held to the same file by a C++ test.
  it('the declared unions name exactly the types of events.json, none twice', () => {
    expect([...PROGRAM_EVENT_TYPES].sort()).toEqual(Object.keys(list.program).sort())
    expect([...PAGES_EVENT_TYPES].sort()).toEqual(Object.keys(list.pages).sort())
    const all = [...PROGRAM_EVENT_TYPES, ...PAGES_EVENT_TYPES]
    expect(new Set(all).size).toBe(all.length)
  })

  it('reads only objects with a string type as events', () => {
    for (const junk of [null, undefined, 'done', 3, [], [{ type: 'done' }], {}, { type: 7 }]) expect(readEvent(junk)).toBeNull()
    const done = { type: 'done', text: '' }
    expect(readEvent(done)).toBe(done)
  })

  it('calls the handler of the type only, and never a name every object inherits', () => {
    const done = vi.fn()
    const handlers = { done }
    for (const type of ['done', 'note', 'constructor', 'toString', '__proto__', 'hasOwnProperty']) {
      expect(() => dispatchEvent(handlers, { type, text: 'x' } as unknown as PageEvent)).not.toThrow()
    }
    expect(done).toHaveBeenCalledTimes(1)
    expect(done).toHaveBeenCalledWith({ type: 'done', text: 'x' }, undefined)
  })
})
