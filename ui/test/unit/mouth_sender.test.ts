import { describe, expect, it } from 'vitest'
import { MOUTH_EVERY_MS, createMouthSender } from '../../panel/lib/mouth'

// A panel whose voice, mouth level and 70 ms timer the test drives.
function panel() {
  const sent: number[] = []
  const p = { speaking: false, still: false, level: 0, ticks: null as (() => void) | null, period: 0 }
  const sender = createMouthSender({
    speaking: () => p.speaking,
    still: () => p.still,
    read: () => ({ level: p.level, shape: 'A' }),
    send: (v) => sent.push(v),
    every: (fn, ms) => {
      p.ticks = fn
      p.period = ms
      return () => (p.ticks = null)
    },
  })
  const tick = () => p.ticks?.()
  return { p, sender, sent, tick }
}

describe('the panel mouth sender', () => {
  it('keeps no timer while the page is silent', () => {
    const { sender } = panel()
    expect(sender.running()).toBe(false)
  })

  it('runs every 70 ms from the first word until the mouth has been sent shut', () => {
    const { p, sender, sent, tick } = panel()
    p.speaking = true
    sender.wake()
    sender.wake() // a second sentence keeps the one timer
    expect(p.period).toBe(MOUTH_EVERY_MS)
    p.level = 0.42
    tick()
    tick() // still open while speaking: sent again
    p.speaking = false
    tick() // silent, the mouth still open: unchanged, not sent, not done
    expect(sender.running()).toBe(true)
    p.level = 0
    tick()
    expect(sent).toEqual([0.4, 0.4, 0])
    expect(sender.running()).toBe(false)
    p.speaking = true
    sender.wake()
    expect(sender.running()).toBe(true)
  })

  it('sends nothing while the face is still, and rests once silent', () => {
    const { p, sender, sent, tick } = panel()
    p.still = true
    p.speaking = true
    p.level = 0.5
    sender.wake()
    tick()
    p.speaking = false
    tick()
    expect(sent).toEqual([])
    expect(sender.running()).toBe(false)
  })
})
