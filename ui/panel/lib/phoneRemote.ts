// The phone remote: a paired phone's touches arrive on a WebRTC data channel
// and become `remote_input` calls, hand-control switches and talk presses.
// Nothing the peer sends is acted on until it is known to be a phone the
// server still trusts and not one forgotten here, on the very session the
// server signalled; a press it leaves behind is released when it goes.

import { readKey, writeKey } from '../../shared/bridge/storage'
import { parseOutsideJson } from '../../shared/bridge/boundedJson'
import { trustedPhones } from './phonePairing'
import { isForgotten, sameSession, type StatsReport } from './phoneTrust'

export const CHANNEL = 'qev-remote'
export const SENS_KEY = 'qev.remoteSens'
export const AUTO_KEY = 'qev.phoneAuto'
// Long enough for a "text" of 500 characters with its JSON around it.
export const MAX_MESSAGE = 2048
const TEXT_MAX = 500
const MOVE_MAX = 200
const KEY_REPEAT_MAX = 50
const POLLS = 120
const POLL_MS = 1500
const GATHER_MS = 3000
const BYE_MS = 150

export const TEXTS = {
  waiting: 'On your phone, open the Mentovo phone page and tap “Use as remote”…',
  connected: 'Phone remote connected.',
  disconnected: 'Phone remote disconnected.',
  noAnswer: 'The phone did not connect. Try again.',
  failed: 'The phone remote could not start: ',
  unproven: 'The phone could not prove it is your paired phone, so it was not connected.',
  forgotten: 'That phone was forgotten here, so it cannot steer this computer. Pair it again to use it as a remote.',
  unavailable: 'The phone remote needs WebRTC, which this computer’s web view does not have, so the phone cannot connect here yet.',
}

const ACTS = new Set(['click', 'double', 'right', 'down', 'up', 'scroll', 'hscroll', 'zoom', 'back', 'forward'])
const KEYS = new Set([
  'Enter',
  'Backspace',
  'Tab',
  'Escape',
  'Delete',
  'ArrowUp',
  'ArrowDown',
  'ArrowLeft',
  'ArrowRight',
  'Home',
  'End',
  'Space',
])

export type RemoteState = 'off' | 'waiting' | 'on' | 'error'

// What one message from the phone asks for; null when it is ignored.
export type PhoneMessage =
  | { t: 'move'; dx: number; dy: number }
  | { t: 'input'; args: Record<string, unknown> }
  | { t: 'switch'; hands: boolean }
  | { t: 'sens'; v: unknown }
  | { t: 'talk'; down: boolean }

// Pointer speed: one decimal, 0.3 to 3; not a number or 0 counts as 1.
export function speedOf(value: unknown): number {
  const v = Number(value)
  const n = Number.isFinite(v) && v !== 0 ? v : 1
  return Math.max(0.3, Math.min(3, Math.round(n * 10) / 10))
}

export function accelerate(d: number, speed: number): number {
  return d * (1.6 + Math.min(2.4, Math.abs(d) / 12)) * speed
}

function clamp(v: number, lo: number, hi: number): number {
  return Math.max(lo, Math.min(hi, v))
}

function wholeOrNothing(n: unknown): number | undefined {
  const r = typeof n === 'number' ? Math.round(n) : NaN
  return Number.isFinite(r) && r !== 0 ? r : undefined
}

export function parsePhoneMessage(text: unknown): PhoneMessage | null {
  if (typeof text !== 'string' || text.length >= MAX_MESSAGE) return null
  let m: Record<string, unknown>
  try {
    m = parseOutsideJson(text) as Record<string, unknown>
  } catch {
    return null
  }
  if (!m || typeof m !== 'object') return null
  switch (m.t) {
    case 'move': {
      const { dx, dy } = m
      if (typeof dx !== 'number' || typeof dy !== 'number' || !Number.isFinite(dx) || !Number.isFinite(dy)) return null
      return { t: 'move', dx: clamp(dx, -MOVE_MAX, MOVE_MAX), dy: clamp(dy, -MOVE_MAX, MOVE_MAX) }
    }
    case 'act': {
      if (typeof m.a !== 'string' || !ACTS.has(m.a)) return null
      const n = wholeOrNothing(m.n)
      return { t: 'input', args: n === undefined ? { act: m.a } : { act: m.a, n } }
    }
    case 'text':
      if (typeof m.s !== 'string' || m.s === '') return null
      return { t: 'input', args: { act: 'text', text: Array.from(m.s).slice(0, TEXT_MAX).join('') } }
    case 'key': {
      if (typeof m.k !== 'string' || !KEYS.has(m.k)) return null
      const n = typeof m.n === 'number' && Number.isFinite(m.n) ? clamp(Math.round(m.n), 1, KEY_REPEAT_MAX) : 1
      return { t: 'input', args: { act: 'key', text: m.k, n } }
    }
    case 'switch':
      return { t: 'switch', hands: m.to === 'hands' }
    case 'sens':
      return { t: 'sens', v: m.v }
    case 'talk':
      return typeof m.down === 'boolean' ? { t: 'talk', down: m.down } : null
    default:
      return null
  }
}

// The parts of RTCDataChannel and RTCPeerConnection the remote uses.
export interface RemoteChannel {
  readonly readyState: string
  send(text: string): void
  close(): void
  onopen: (() => void) | null
  onclose: (() => void) | null
  onmessage: ((ev: { data: unknown }) => void) | null
}
export interface RemotePeer {
  createDataChannel(label: string, init: { ordered: boolean }): RemoteChannel
  createOffer(): Promise<{ type: string; sdp?: string }>
  setLocalDescription(d: { type: string; sdp?: string }): Promise<void>
  setRemoteDescription(d: { type: 'answer'; sdp: string }): Promise<void>
  readonly localDescription: { sdp: string } | null
  readonly iceGatheringState: string
  addEventListener(type: 'icegatheringstatechange', cb: () => void): void
  getStats(): Promise<StatsReport>
  close(): void
}

export interface RemoteDeps {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>
  // Null where the web view has no WebRTC.
  createPeer: (() => RemotePeer) | null
  sleep(ms: number): Promise<void>
  later(cb: () => void, ms: number): void
}

export interface RemoteView {
  state: RemoteState
  msg: string
  hands: boolean
  auto: boolean
  sens: number
}

export function createPhoneRemote(d: RemoteDeps, view: RemoteView) {
  let gen = 0
  let pc: RemotePeer | null = null
  let ch: RemoteChannel | null = null
  let proven = false
  // The phone the server said answered, and its answer.
  let device = ''
  let answer = ''
  let pendingX = 0
  let pendingY = 0
  let moving = false
  let acts: Promise<unknown> = Promise.resolve()
  let buttonHeld = false
  let talkHeld = false
  let talkToggle: ((down: boolean) => void) | null = null
  let checking = false

  const send = (msg: Record<string, unknown>): void => {
    if (!ch || ch.readyState !== 'open') return
    try {
      ch.send(JSON.stringify(msg))
    } catch {
      // A send that fails is not worth a message.
    }
  }
  const rtc = (body: Record<string, unknown>) => d.invoke('phone_rtc', { body: { ...body, kind: 'remote' } })

  function queue(args: Record<string, unknown>): Promise<unknown> {
    acts = acts.then(() => d.invoke('remote_input', args)).catch(() => undefined)
    return acts
  }

  async function moveLoop(): Promise<void> {
    moving = true
    try {
      while (pendingX !== 0 || pendingY !== 0) {
        const dx = pendingX
        const dy = pendingY
        pendingX = 0
        pendingY = 0
        await d.invoke('remote_input', { act: 'move', dx: accelerate(dx, view.sens), dy: accelerate(dy, view.sens) }).catch(() => undefined)
      }
    } finally {
      moving = false
    }
  }

  // A drag or a talk press the phone began and can no longer end.
  function releaseHeld(): void {
    if (buttonHeld) {
      buttonHeld = false
      void queue({ act: 'up' })
    }
    if (talkHeld) {
      talkHeld = false
      talkToggle?.(false)
    }
  }

  function refuse(msg: string): void {
    view.state = 'error'
    view.msg = msg
    stop(true)
  }

  // Asked afresh for every connection: a phone the server no longer lists,
  // or a list that cannot be had, is refused.
  async function stillTrusted(id: string): Promise<boolean> {
    const listed = await rtc({ action: 'devices' }).then(trustedPhones, () => [])
    return listed.some((p) => p.id === id)
  }

  async function bindSession(peer: RemotePeer, g: number): Promise<void> {
    const same = await peer.getStats().then(
      (report) => sameSession(answer, report),
      () => false,
    )
    if (g !== gen || proven) return
    if (isForgotten(device)) return refuse(TEXTS.forgotten)
    if (!same) return refuse(TEXTS.unproven)
    proven = true
    view.state = 'on'
    view.msg = TEXTS.connected
    send({ t: 'mode', hands: view.hands })
    send({ t: 'sens', v: view.sens })
  }

  function onMessage(data: unknown, g: number): void {
    if (g !== gen) return
    const m = parsePhoneMessage(data)
    if (!m || !proven) return
    switch (m.t) {
      case 'move':
        pendingX += m.dx
        pendingY += m.dy
        if (!moving) void moveLoop()
        return
      case 'input':
        if (m.args.act === 'down') buttonHeld = true
        if (m.args.act === 'up') buttonHeld = false
        void queue(m.args)
        return
      case 'switch':
        void switchHands(m.hands)
        return
      case 'sens':
        setSens(m.v, true)
        return
      case 'talk':
        talkHeld = m.down
        talkToggle?.(m.down)
        return
    }
  }

  function waitForGathering(peer: RemotePeer): Promise<void> {
    if (peer.iceGatheringState === 'complete') return Promise.resolve()
    return new Promise((resolve) => {
      peer.addEventListener('icegatheringstatechange', () => {
        if (peer.iceGatheringState === 'complete') resolve()
      })
      d.later(resolve, GATHER_MS)
    })
  }

  async function start(): Promise<void> {
    stop()
    if (!d.createPeer) {
      view.state = 'error'
      view.msg = TEXTS.unavailable
      return
    }
    const g = ++gen
    view.state = 'waiting'
    view.msg = TEXTS.waiting
    try {
      const peer = d.createPeer()
      pc = peer
      const channel = peer.createDataChannel(CHANNEL, { ordered: true })
      ch = channel
      channel.onopen = () => {
        if (g === gen) void bindSession(peer, g)
      }
      channel.onclose = () => {
        if (g !== gen) return
        releaseHeld()
        if (view.state === 'on') {
          view.state = 'off'
          view.msg = TEXTS.disconnected
        }
      }
      channel.onmessage = (ev) => onMessage(ev.data, g)
      const offer = await peer.createOffer()
      await peer.setLocalDescription(offer)
      await waitForGathering(peer)
      if (g !== gen) return
      const sent = (await rtc({ action: 'offer', sdp: peer.localDescription?.sdp ?? '' })) as { id?: unknown }
      if (g !== gen) return
      let reply: { answer?: unknown; device?: unknown } | null = null
      for (let i = 0; i < POLLS && !reply; i++) {
        await d.sleep(POLL_MS)
        if (g !== gen) return
        const r = (await rtc({ action: 'poll', id: sent?.id }).catch(() => null)) as { answer?: unknown; device?: unknown } | null
        if (g !== gen) return
        if (r && typeof r.answer === 'string' && r.answer) reply = r
      }
      if (!reply) return refuse(TEXTS.noAnswer)
      const id = typeof reply.device === 'string' ? reply.device : ''
      const trusted = id !== '' && !isForgotten(id) && (await stillTrusted(id))
      if (g !== gen) return
      if (isForgotten(id)) return refuse(TEXTS.forgotten)
      if (!trusted) return refuse(TEXTS.unproven)
      device = id
      answer = reply.answer as string
      await peer.setRemoteDescription({ type: 'answer', sdp: answer })
    } catch (err) {
      if (g === gen) refuse(TEXTS.failed + (err instanceof Error ? err.message : String(err)))
    }
  }

  function stop(keepError = false): void {
    gen++
    releaseHeld()
    proven = false
    device = ''
    answer = ''
    try {
      ch?.close()
      pc?.close()
    } catch {
      // Already closed.
    }
    ch = null
    pc = null
    pendingX = 0
    pendingY = 0
    if (!keepError) {
      view.state = 'off'
      view.msg = ''
    }
    rtc({ action: 'clear' }).catch(() => undefined)
  }

  // Forget on the Devices tab: the phone, if it is the one connected or
  // connecting, goes at once.
  function forgotten(id: string): void {
    if (id && id === device) refuse(TEXTS.forgotten)
  }

  function bye(): void {
    send({ t: 'bye' })
    d.later(() => stop(), BYE_MS)
  }

  function setSens(value: unknown, fromPhone = false): void {
    view.sens = speedOf(value)
    writeKey(SENS_KEY, String(view.sens))
    if (!fromPhone) send({ t: 'sens', v: view.sens })
  }

  async function switchHands(on: boolean): Promise<void> {
    try {
      await d.invoke('hand_control', { on })
      view.hands = on
      send({ t: 'mode', hands: on })
    } catch (err) {
      view.msg = String(err instanceof Error ? err.message : err)
      send({ t: 'mode', hands: false, error: view.msg })
    }
  }

  function handsChanged(on: boolean): void {
    view.hands = on
    send({ t: 'mode', hands: on })
  }

  // The hand window asks to use the phone instead.
  // Without WebRTC no phone can take over, so hand control stays on.
  async function remoteSwitch(): Promise<void> {
    if (!d.createPeer) {
      view.state = 'error'
      view.msg = TEXTS.unavailable
      return
    }
    if (view.state !== 'on' && view.state !== 'waiting') void start()
    await switchHands(false)
  }

  function autoOn(): boolean {
    return readKey(AUTO_KEY) !== 'off'
  }

  async function autoRun(condition: () => boolean): Promise<number> {
    if (checking || !autoOn() || !condition() || (view.state !== 'off' && view.state !== 'error')) return 12_000
    checking = true
    try {
      const r = (await rtc({ action: 'want' })) as { devices?: unknown; want?: unknown }
      if (!r?.devices) return 120_000
      if (r.want === true) {
        view.auto = true
        void start()
      }
      return 12_000
    } catch {
      return 60_000
    } finally {
      checking = false
    }
  }

  function autoConnect(condition: () => boolean = () => true): void {
    const run = async () => d.later(run, await autoRun(condition))
    d.later(run, 1500)
  }

  return {
    start,
    stop,
    bye,
    forgotten,
    setSens,
    autoConnect,
    autoRun,
    switchHands,
    handsChanged,
    remoteSwitch,
    registerTalk(toggle: (down: boolean) => void) {
      talkToggle = toggle
    },
    get available() {
      return d.createPeer !== null
    },
  }
}

export type PhoneRemote = ReturnType<typeof createPhoneRemote>

export function storedSpeed(): number {
  return speedOf(readKey(SENS_KEY) ?? 1)
}

export function speedWords(v: number): string {
  if (v < 0.8) return 'Now: slow and precise.'
  if (v > 1.6) return 'Now: fast.'
  return 'Now: normal.'
}
