import { describe, expect, it } from 'vitest'
import { companionPlace, companionSender, type CompanionPlace } from '../../overlay/lib/companion'
import { initialState } from '../../overlay/lib/state'

describe('the mascot drawn by the desktop', () => {
  const at = (x: number, y: number, mood = 'idle') => ({ ...initialState(), buddy: { x, y }, mood })

  it.each([
    ['on the first monitor', { x: 0, y: 0, s: 1 }, 520, 518, { x: 520, y: 518, size: 32 }],
    ['on a second monitor at 1.25', { x: 1920, y: -200, s: 1.25 }, 520, 518, { x: 2570, y: 448, size: 40 }],
    ['between pixels, rounded', { x: 0, y: 0, s: 1 }, 10.4, 10.6, { x: 10, y: 11, size: 32 }],
  ])('stands in physical screen pixels %s', (_name, origin, bx, by, place) => {
    expect(companionPlace(at(bx, by, 'thinking'), origin, true, -1, false)).toEqual({
      shown: true,
      ...place,
      mood: 'thinking',
      mouth: -1,
      still: false,
    })
  })

  it('is away while the page shows no mascot, and carries the mouth in hundredths', () => {
    expect(companionPlace(at(5, 5), { x: 0, y: 0, s: 1 }, false, 0.5, false)).toEqual({ shown: false })
    expect(companionPlace(at(5, 5), { x: 0, y: 0, s: 1 }, true, 0.123456, true)).toMatchObject({ mouth: 0.12, still: true })
  })

  it('sends a place only when it changed', () => {
    const sent: CompanionPlace[] = []
    const send = companionSender((p) => sent.push(p))
    const here = companionPlace(at(5, 5), { x: 0, y: 0, s: 1 }, true, -1, false)
    send(here)
    send({ ...here })
    send({ shown: false })
    send({ shown: false })
    send(here)
    expect(sent).toEqual([here, { shown: false }, here])
  })
})
