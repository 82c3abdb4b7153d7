import { describe, expect, it } from 'vitest'
import { CONTACT_FAILED, contactUs } from '../../panel/lib/contact'

describe('the Contact buttons', () => {
  it('ask the program for the contact link and say nothing when it opened', async () => {
    const asked: unknown[] = []
    const note = await contactUs(async (name, args) => void asked.push([name, args]), 'chat')
    expect(note).toBe('')
    expect(asked).toEqual([['contact', { kind: 'chat' }]])
  })

  it('say plainly when no browser opened, with the reason the program gave', async () => {
    expect(await contactUs(() => Promise.reject('xdg-open could not be started.'), 'chat')).toBe(
      `${CONTACT_FAILED} (xdg-open could not be started.)`,
    )
    expect(await contactUs(() => Promise.reject(new Error('')), 'chat')).toBe(CONTACT_FAILED)
  })
})
