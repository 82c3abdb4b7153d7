// The panel's one phone remote: WebRTC from the web view when it has it,
// and the talk button of the phone wired to the panel's talk flow.

import { reactive } from 'vue'
import { invokeCommand } from '../shared/bridge/bridge'
import type { PageEvent } from '../shared/bridge/events'
import { createPhoneRemote, storedSpeed, type RemotePeer, type RemoteView } from './lib/phoneRemote'

const STUN = [{ urls: 'stun:stun.l.google.com:19302' }, { urls: 'stun:stun.cloudflare.com:3478' }]

function peerFactory(): (() => RemotePeer) | null {
  const Peer = (globalThis as { RTCPeerConnection?: typeof RTCPeerConnection }).RTCPeerConnection
  if (typeof Peer !== 'function') return null
  return () => new Peer({ iceServers: STUN }) as unknown as RemotePeer
}

export const remoteView = reactive<RemoteView>({ state: 'off', msg: '', hands: false, auto: false, sens: storedSpeed() })

export const phoneRemote = createPhoneRemote(
  {
    invoke: (name, args) => invokeCommand(name, args ?? {}),
    createPeer: peerFactory(),
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    later: (cb, ms) => void setTimeout(cb, ms),
  },
  remoteView,
)

export function startPhoneRemote(talk: { startTalk(kind: 'ask'): Promise<void>; endTalk(): Promise<void> }): void {
  phoneRemote.registerTalk((down) => void (down ? talk.startTalk('ask') : talk.endTalk()))
  ;(globalThis as Record<string, unknown>).__qevRemote = {
    start: phoneRemote.start,
    stop: phoneRemote.stop,
    bye: phoneRemote.bye,
    sens: phoneRemote.setSens,
    get state() {
      return remoteView.state
    },
    get auto() {
      return remoteView.auto
    },
  }
  // Without WebRTC no phone can connect, so the server is not asked.
  if (phoneRemote.available) phoneRemote.autoConnect()
}

export function handlePhoneEvent(e: PageEvent): void {
  if (e.type === 'handmouse') phoneRemote.handsChanged(e.on === true)
  if (e.type === 'remote_switch') void phoneRemote.remoteSwitch()
}
