import { beforeEach, describe, expect, it } from 'vitest'
import {
  TEXTS,
  accelerate,
  createPhoneRemote,
  parsePhoneMessage,
  speedOf,
  speedWords,
  type RemoteChannel,
  type RemoteDeps,
  type RemotePeer,
  type RemoteView,
} from '../../panel/lib/phoneRemote'
import { pairingLink, qrDrawing, shortDate, trustedPhones } from '../../panel/lib/phonePairing'
import { markForgotten, sameSession, sdpFingerprint } from '../../panel/lib/phoneTrust'

const msg = (m: unknown) => JSON.stringify(m)

describe('phone messages', () => {
  const cases: [string, unknown, unknown][] = [
    ['move clamped before anything else', { t: 'move', dx: 500, dy: -900 }, { t: 'move', dx: 200, dy: -200 }],
    ['move with a text number', { t: 'move', dx: '5', dy: 1 }, null],
    ['move with an infinite value', '{"t":"move","dx":1e400,"dy":0}', null],
    ['click', { t: 'act', a: 'click' }, { t: 'input', args: { act: 'click' } }],
    ['scroll rounds n', { t: 'act', a: 'scroll', n: -2.6 }, { t: 'input', args: { act: 'scroll', n: -3 } }],
    ['n of 0 is left out', { t: 'act', a: 'zoom', n: 0.2 }, { t: 'input', args: { act: 'zoom' } }],
    ['unknown act', { t: 'act', a: 'launch' }, null],
    ['key repeat capped at 50', { t: 'key', k: 'Enter', n: 80 }, { t: 'input', args: { act: 'key', text: 'Enter', n: 50 } }],
    ['key without n presses once', { t: 'key', k: 'Space' }, { t: 'input', args: { act: 'key', text: 'Space', n: 1 } }],
    ['key n below 1', { t: 'key', k: 'Tab', n: -4 }, { t: 'input', args: { act: 'key', text: 'Tab', n: 1 } }],
    ['key outside the list', { t: 'key', k: 'F5' }, null],
    ['empty text', { t: 'text', s: '' }, null],
    ['switch to hands', { t: 'switch', to: 'hands' }, { t: 'switch', hands: true }],
    ['switch to anything else', { t: 'switch', to: 'remote' }, { t: 'switch', hands: false }],
    ['talk needs a boolean', { t: 'talk', down: 1 }, null],
    ['unknown type', { t: 'launch' }, null],
    ['not JSON', 'click', null],
  ]
  it.each(cases)('%s', (_, input, expected) => {
    expect(parsePhoneMessage(typeof input === 'string' ? input : msg(input))).toEqual(expected)
  })

  it('keeps the first 500 characters of a long text that still fits a message', () => {
    const s = 'é'.repeat(900)
    expect(parsePhoneMessage(msg({ t: 'text', s }))).toEqual({ t: 'input', args: { act: 'text', text: 'é'.repeat(500) } })
  })

  it('ignores a message of 2048 characters or more', () => {
    const pad = (n: number) => msg({ t: 'text', s: 'a'.repeat(n - 19) })
    expect(pad(2047)).toHaveLength(2047)
    expect(parsePhoneMessage(pad(2047))).not.toBeNull()
    expect(parsePhoneMessage(pad(2048))).toBeNull()
  })
})

describe('speed and acceleration', () => {
  it.each([
    [1.26, 1.3],
    [0.1, 0.3],
    [9, 3],
    [0, 1],
    ['abc', 1],
    ['2.04', 2],
    [-5, 0.3],
  ])('speed %s is %s', (v, s) => expect(speedOf(v)).toBe(s))

  it.each([
    [0, 1, 0],
    [12, 1, 12 * 2.6],
    [-12, 2, -12 * 2.6 * 2],
    [200, 1, 200 * 4],
    [60, 0.5, 60 * 4 * 0.5],
  ])('a slide of %s at speed %s moves %s', (d, s, out) => expect(accelerate(d, s)).toBeCloseTo(out))

  it.each([
    [0.7, 'Now: slow and precise.'],
    [0.8, 'Now: normal.'],
    [1.6, 'Now: normal.'],
    [1.7, 'Now: fast.'],
  ])('speed %s reads %s', (v, words) => expect(speedWords(v)).toBe(words))
})

// ---- a peer and channel the test drives ----

class FakeChannel implements RemoteChannel {
  readyState = 'connecting'
  sent: Record<string, unknown>[] = []
  onopen: (() => void) | null = null
  onclose: (() => void) | null = null
  onmessage: ((ev: { data: unknown }) => void) | null = null
  send(text: string) {
    this.sent.push(JSON.parse(text))
  }
  close() {
    this.readyState = 'closed'
  }
  open() {
    this.readyState = 'open'
    this.onopen?.()
  }
  drop() {
    this.readyState = 'closed'
    this.onclose?.()
  }
  from(m: unknown) {
    this.onmessage?.({ data: msg(m) })
  }
}

// The certificate the phone's answer names, and the one its peer shows.
const SIGNED = 'AB:CD:EF:01'
const answerSdp = (fp = SIGNED) => `v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\na=fingerprint:sha-256 ${fp}\r\n`

class FakePeer implements RemotePeer {
  channel = new FakeChannel()
  remote = ''
  closed = false
  shown: string | null = SIGNED.toLowerCase()
  localDescription = { sdp: 'desktop-sdp' }
  iceGatheringState = 'complete'
  createDataChannel() {
    return this.channel
  }
  async createOffer() {
    return { type: 'offer', sdp: 'x' }
  }
  async setLocalDescription() {}
  async setRemoteDescription(d: { sdp: string }) {
    this.remote = d.sdp
  }
  addEventListener() {}
  async getStats() {
    if (this.shown === null) throw new Error('no statistics')
    return new Map<string, Record<string, unknown>>([
      ['T1', { id: 'T1', type: 'transport', dtlsState: 'connected', remoteCertificateId: 'C1' }],
      ['C1', { id: 'C1', type: 'certificate', fingerprint: this.shown, fingerprintAlgorithm: 'sha-256' }],
    ])
  }
  close() {
    this.closed = true
  }
}

const flush = () => new Promise((r) => setTimeout(r, 0))

interface Rig {
  answerAfter?: number
  // The phone the poll names as the one that answered; null: none named.
  device?: string | null
  // What the server lists as trusted; null: the list cannot be had.
  trusted?: string[] | null
}

function setup({ answerAfter = 1, device = 'p1', trusted = ['p1'] }: Rig = {}) {
  const calls: [string, Record<string, unknown>][] = []
  const peers: FakePeer[] = []
  const talk: boolean[] = []
  let polls = 0
  const view: RemoteView = { state: 'off', msg: '', hands: false, auto: false, sens: 1 }
  const deps: RemoteDeps = {
    async invoke(name, args = {}) {
      calls.push([name, args])
      if (name !== 'phone_rtc') return null
      const body = args.body as Record<string, unknown>
      if (body.action === 'offer') return { id: 's1' }
      if (body.action === 'poll') {
        if (++polls < answerAfter) return {}
        return device === null ? { answer: answerSdp() } : { answer: answerSdp(), device }
      }
      if (body.action === 'devices') {
        if (trusted === null) throw new Error('offline')
        return { devices: trusted.map((id) => ({ id, name: id })) }
      }
      return {}
    },
    createPeer: () => {
      const p = new FakePeer()
      peers.push(p)
      return p
    },
    sleep: async () => {},
    later: () => {},
  }
  const remote = createPhoneRemote(deps, view)
  remote.registerTalk((down) => talk.push(down))
  const inputs = () => calls.filter(([n]) => n === 'remote_input').map(([, a]) => a)
  async function connect() {
    await remote.start()
    const ch = peers[peers.length - 1].channel
    ch.open()
    await flush()
    return ch
  }
  return { calls, peers, talk, view, deps, remote, inputs, connect }
}

describe('phone remote connection', () => {
  let t: ReturnType<typeof setup>
  beforeEach(() => {
    t = setup()
  })

  it('offers, polls, asks whether the phone is still trusted, and is on once the session is the signalled one', async () => {
    await t.remote.start()
    expect(t.view.state).toBe('waiting')
    expect(t.view.msg).toBe(TEXTS.waiting)
    const bodies = t.calls.filter(([n]) => n === 'phone_rtc').map(([, a]) => a.body)
    expect(bodies).toEqual([
      { action: 'clear', kind: 'remote' },
      { action: 'offer', sdp: 'desktop-sdp', kind: 'remote' },
      { action: 'poll', id: 's1', kind: 'remote' },
      { action: 'devices', kind: 'remote' },
    ])
    const ch = t.peers[0].channel
    expect(t.peers[0].remote).toBe(answerSdp())
    ch.open()
    ch.from({ t: 'act', a: 'click' })
    await flush()
    expect(t.inputs()).toEqual([])
    expect(t.view.state).toBe('on')
    expect(t.view.msg).toBe(TEXTS.connected)
    expect(ch.sent).toEqual([
      { t: 'mode', hands: false },
      { t: 'sens', v: 1 },
    ])
  })

  // Each way the phone's trust cannot be established leaves it without
  // control; the first three never get as far as a connection.
  it.each([
    ['the trusted list cannot be had', { trusted: null }, undefined, TEXTS.unproven, false],
    ['the server no longer lists the phone', { trusted: ['p2'] }, undefined, TEXTS.unproven, false],
    ['the poll names no phone', { device: null }, undefined, TEXTS.unproven, false],
    ['the phone was forgotten here', { device: 'p-forgotten-1', trusted: ['p-forgotten-1'] }, 'before', TEXTS.forgotten, false],
    [
      'the phone is forgotten while the channel opens',
      { device: 'p-forgotten-2', trusted: ['p-forgotten-2'] },
      'open',
      TEXTS.forgotten,
      true,
    ],
    ['the peer shows another certificate', {}, 'other', TEXTS.unproven, true],
    ['the peer’s certificate cannot be read', {}, 'none', TEXTS.unproven, true],
  ] as [string, Rig, string | undefined, string, boolean][])('refuses the phone when %s', async (_, rig, twist, msg, connected) => {
    t = setup(rig)
    if (twist === 'before') markForgotten(rig.device as string)
    await t.remote.start()
    const peer = t.peers[0]
    expect(peer.remote !== '').toBe(connected)
    if (twist === 'other') peer.shown = 'EE:EE:EE:EE'
    if (twist === 'none') peer.shown = null
    if (twist === 'open') markForgotten(rig.device as string)
    peer.channel.open()
    await flush()
    peer.channel.from({ t: 'act', a: 'click' })
    await flush()
    expect(t.view).toMatchObject({ state: 'error', msg })
    expect(peer.closed).toBe(true)
    expect(t.inputs()).toEqual([])
  })

  it('drops the connected phone at once when it is forgotten', async () => {
    t = setup({ device: 'p-forgotten-3', trusted: ['p-forgotten-3'] })
    const ch = await t.connect()
    expect(t.view.state).toBe('on')
    t.remote.forgotten('p-other')
    expect(t.view.state).toBe('on')
    markForgotten('p-forgotten-3')
    t.remote.forgotten('p-forgotten-3')
    ch.from({ t: 'act', a: 'click' })
    await flush()
    expect(t.view).toMatchObject({ state: 'error', msg: TEXTS.forgotten })
    expect(t.peers[0].closed).toBe(true)
    expect(t.inputs()).toEqual([])
  })

  it('gives up after 120 polls without an answer', async () => {
    t = setup({ answerAfter: 1000 })
    await t.remote.start()
    expect(t.calls.filter(([, a]) => (a.body as { action?: string })?.action === 'poll')).toHaveLength(120)
    expect(t.view).toMatchObject({ state: 'error', msg: TEXTS.noAnswer })
  })

  it('says plainly when the web view has no WebRTC, and leaves hand control on', async () => {
    const view: RemoteView = { state: 'off', msg: '', hands: false, auto: false, sens: 1 }
    const remote = createPhoneRemote({ ...t.deps, createPeer: null }, view)
    expect(remote.available).toBe(false)
    t.calls.length = 0
    await remote.start()
    await remote.remoteSwitch()
    expect(view).toMatchObject({ state: 'error', msg: TEXTS.unavailable })
    expect(t.calls.filter(([n]) => n === 'phone_rtc').map(([, a]) => (a.body as { action: string }).action)).toEqual(['clear'])
    expect(t.calls.filter(([n]) => n === 'hand_control')).toEqual([])
  })

  it('coalesces moves into one call in flight with acceleration', async () => {
    const ch = await t.connect()
    ch.from({ t: 'move', dx: 500, dy: 0 })
    ch.from({ t: 'move', dx: 6, dy: 6 })
    ch.from({ t: 'move', dx: 6, dy: -6 })
    await flush()
    expect(t.inputs()).toEqual([
      { act: 'move', dx: 800, dy: 0 },
      { act: 'move', dx: accelerate(12, 1), dy: 0 },
    ])
  })

  it('queues acts, texts and keys in order', async () => {
    const ch = await t.connect()
    ch.from({ t: 'act', a: 'scroll', n: 3 })
    ch.from({ t: 'key', k: 'Enter', n: 80 })
    ch.from({ t: 'text', s: 'hi' })
    await flush()
    expect(t.inputs()).toEqual([
      { act: 'scroll', n: 3 },
      { act: 'key', text: 'Enter', n: 50 },
      { act: 'text', text: 'hi' },
    ])
  })

  it('releases the button and the talk press when the channel drops mid-drag', async () => {
    const ch = await t.connect()
    ch.from({ t: 'act', a: 'down' })
    ch.from({ t: 'talk', down: true })
    ch.drop()
    await flush()
    expect(t.inputs()).toEqual([{ act: 'down' }, { act: 'up' }])
    expect(t.talk).toEqual([true, false])
    expect(t.view).toMatchObject({ state: 'off', msg: TEXTS.disconnected })
  })

  it('sends no extra up after a finished drag, and releases a held one on stop', async () => {
    const ch = await t.connect()
    ch.from({ t: 'act', a: 'down' })
    ch.from({ t: 'act', a: 'up' })
    ch.drop()
    await flush()
    expect(t.inputs()).toEqual([{ act: 'down' }, { act: 'up' }])

    const again = await t.connect()
    again.from({ t: 'act', a: 'down' })
    t.remote.stop()
    await flush()
    expect(t.inputs().slice(2)).toEqual([{ act: 'down' }, { act: 'up' }])
    expect(t.view.state).toBe('off')
  })

  it('echoes a desktop speed change but not the phone’s own', async () => {
    const ch = await t.connect()
    ch.sent.length = 0
    t.remote.setSens(2.04)
    ch.from({ t: 'sens', v: 0.5 })
    expect(ch.sent).toEqual([{ t: 'sens', v: 2 }])
    expect(t.view.sens).toBe(0.5)
  })

  it('switches hand control and tells the phone, with the error when it fails', async () => {
    const ch = await t.connect()
    ch.sent.length = 0
    ch.from({ t: 'switch', to: 'hands' })
    await flush()
    expect(t.calls.filter(([n]) => n === 'hand_control')).toEqual([['hand_control', { on: true }]])
    expect(ch.sent).toEqual([{ t: 'mode', hands: true }])
    t.deps.invoke = async () => {
      throw new Error('No camera.')
    }
    ch.from({ t: 'switch', to: 'hands' })
    await flush()
    expect(ch.sent[1]).toEqual({ t: 'mode', hands: false, error: 'No camera.' })
    expect(t.view.msg).toBe('No camera.')
  })
})

describe('session binding', () => {
  const fp = (alg: string, v: string) => `a=fingerprint:${alg} ${v}`
  it.each([
    ['one line', ['v=0', fp('sha-256', 'ab:cd')], { algorithm: 'sha-256', value: 'AB:CD' }],
    [
      'the same at session and media level',
      [fp('SHA-256', 'AB:CD'), 'm=application 9', fp('sha-256', 'ab:cd')],
      { algorithm: 'sha-256', value: 'AB:CD' },
    ],
    ['two different ones', [fp('sha-256', 'AB:CD'), fp('sha-256', 'AB:CE')], null],
    ['none', ['v=0'], null],
  ])('the answer names %s', (_, lines, expected) => expect(sdpFingerprint(lines.join('\r\n'))).toEqual(expected))

  const report = (...stats: Record<string, unknown>[]) => new Map(stats.map((s) => [s.id as string, s]))
  const transport = (id: string, cert: string, dtlsState = 'connected') => ({ id, type: 'transport', dtlsState, remoteCertificateId: cert })
  const cert = (id: string, fingerprint: string) => ({ id, type: 'certificate', fingerprint, fingerprintAlgorithm: 'sha-256' })
  const answer = fp('sha-256', 'AB:CD')
  it.each([
    ['the signalled certificate', report(transport('T', 'C'), cert('C', 'ab:cd')), true],
    ['another certificate', report(transport('T', 'C'), cert('C', 'AB:CE')), false],
    [
      'one of two transports on another certificate',
      report(transport('T', 'C'), cert('C', 'AB:CD'), transport('U', 'D'), cert('D', 'FF:FF')),
      false,
    ],
    ['no connected transport', report(transport('T', 'C', 'connecting'), cert('C', 'AB:CD')), false],
    ['a transport without its certificate', report(transport('T', 'C')), false],
  ])('the peer shows %s', (_, stats, same) => expect(sameSession(answer, stats)).toBe(same))
})

describe('auto-connect', () => {
  it.each([
    ['no trusted phone', { devices: false, want: false }, 120_000, false],
    ['a phone asking', { devices: true, want: true }, 12_000, true],
    ['a phone not asking', { devices: true, want: false }, 12_000, false],
    ['a failed call', null, 60_000, false],
  ])('%s', async (_, reply, delay, started) => {
    const t = setup()
    t.deps.invoke = async (name, args = {}) => {
      t.calls.push([name, args])
      if (reply === null) throw new Error('offline')
      return (args.body as { action: string }).action === 'want' ? reply : {}
    }
    expect(await t.remote.autoRun(() => true)).toBe(delay)
    expect(t.view.auto).toBe(started)
    await flush()
    expect(t.calls.some(([, a]) => (a.body as { action: string }).action === 'offer')).toBe(started)
  })

  it('does not ask while the remote is waiting', async () => {
    const t = setup()
    t.view.state = 'waiting'
    expect(await t.remote.autoRun(() => true)).toBe(12_000)
    expect(t.calls).toEqual([])
  })
})

describe('pairing box', () => {
  it.each([
    ['six digits', { url: 'https://s/phone', code: '123456', minutes: 5 }, 'https://s/phone#code=123456'],
    ['five digits', { url: 'https://s/phone', code: '12345', minutes: 5 }, null],
    ['a number code', { url: 'https://s/phone', code: 123456, minutes: 5 }, null],
    ['no url', { url: null, code: '123456', minutes: 5 }, null],
  ])('%s', (_, pairing, link) => expect(pairingLink(pairing)).toBe(link))

  it('draws cells of 4 units inside a margin of 2 cells', () => {
    const { size, d } = qrDrawing('https://s/phone#code=123456')
    expect(size % 4).toBe(0)
    // The finder pattern's corner cell sits two cells in.
    expect(d.startsWith('M8 8h4v4h-4z')).toBe(true)
    expect(size).toBe((29 + 4) * 4) // version 3 at level M
  })

  it.each([
    ['2026-03-05T10:00:00Z', '5 Mar'],
    ['not a date', ''],
    [null, ''],
  ])('date %s reads %s', (value, words) => expect(shortDate(value, 'en-GB')).toBe(words))

  it('keeps only phones with an id', () => {
    expect(trustedPhones({ devices: [{ id: 'p1', name: 'Pixel', created: 'c', seen: 's' }, { name: 'x' }, null] })).toEqual([
      { id: 'p1', name: 'Pixel', created: 'c', seen: 's' },
    ])
    expect(trustedPhones({ devices: 'none' })).toEqual([])
  })
})
