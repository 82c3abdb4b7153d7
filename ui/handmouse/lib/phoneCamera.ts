// The phone's camera over a receive-only WebRTC link, negotiated through the
// program's signalling command.
import { cancelled, TrackerError } from './trackerError'

export type Rtc = (body: Record<string, unknown>) => Promise<unknown>

const STUN = [{ urls: 'stun:stun.l.google.com:19302' }, { urls: 'stun:stun1.l.google.com:19302' }]
const POLLS = 120
const POLL_MS = 1500
const GATHER_MS = 3000
const VIDEO_MS = 20_000

export interface PhoneLink {
  stream: MediaStream
  pc: RTCPeerConnection
}

const wait = (ms: number) => new Promise((r) => setTimeout(r, ms))
const closed = (pc: RTCPeerConnection) => pc.connectionState === 'closed' || pc.signalingState === 'closed'

function preferVp8(tr: RTCRtpTransceiver): void {
  try {
    const codecs = RTCRtpReceiver.getCapabilities('video')?.codecs ?? []
    const vp8 = codecs.filter((c) => /vp8/i.test(c.mimeType))
    tr.setCodecPreferences([...vp8, ...codecs.filter((c) => !/vp8/i.test(c.mimeType))])
  } catch {
    return
  }
}

function gathered(pc: RTCPeerConnection): Promise<void> {
  if (pc.iceGatheringState === 'complete') return Promise.resolve()
  return new Promise((done) => {
    const timer = setTimeout(done, GATHER_MS)
    pc.addEventListener('icegatheringstatechange', () => {
      if (pc.iceGatheringState === 'complete') {
        clearTimeout(timer)
        done()
      }
    })
  })
}

async function pollAnswer(pc: RTCPeerConnection, rtc: Rtc, id: unknown): Promise<string | null> {
  for (let i = 0; i < POLLS; i++) {
    await wait(POLL_MS)
    if (closed(pc)) throw cancelled()
    const reply = (await rtc({ action: 'poll', id }).catch(() => null)) as { answer?: unknown } | null
    if (reply && typeof reply.answer === 'string' && reply.answer) return reply.answer
  }
  return null
}

// Resolves with the phone's video; `pc` is handed out at once so a stop can close it.
export async function openPhoneCamera(
  rtc: Rtc | undefined,
  status: (text: string) => void,
  onLink: (pc: RTCPeerConnection) => void,
): Promise<MediaStream> {
  if (!rtc || typeof RTCPeerConnection === 'undefined') throw new TrackerError('PhoneLink', 'Phone link unavailable')
  const pc = new RTCPeerConnection({ iceServers: STUN })
  onLink(pc)
  preferVp8(pc.addTransceiver('video', { direction: 'recvonly' }))
  let gotStream: (s: MediaStream) => void = () => {}
  const video = new Promise<MediaStream>((r) => (gotStream = r))
  pc.addEventListener('track', (e) => {
    const rx = e.receiver as RTCRtpReceiver & { jitterBufferTarget?: number; playoutDelayHint?: number }
    try {
      rx.jitterBufferTarget = 0
      rx.playoutDelayHint = 0
    } catch {
      /* older engines lack the hints */
    }
    gotStream(e.streams[0] ?? new MediaStream([e.track]))
  })
  await pc.setLocalDescription(await pc.createOffer())
  await gathered(pc)
  const offer = (await rtc({ action: 'offer', sdp: pc.localDescription?.sdp ?? '' })) as { id?: unknown } | null
  if (closed(pc)) {
    await rtc({ action: 'clear' }).catch(() => null)
    throw cancelled()
  }
  status('On your phone, open the Mentovo phone page and tap “Use as camera”…')
  const answer = await pollAnswer(pc, rtc, offer?.id)
  if (!answer) {
    pc.close()
    throw new TrackerError('PhoneTimeout', 'The phone did not connect')
  }
  await pc.setRemoteDescription({ type: 'answer', sdp: answer })
  status('Connecting to your phone…')
  return new Promise<MediaStream>((resolve, reject) => {
    const check = setInterval(() => closed(pc) && finish(() => reject(cancelled())), 250)
    const late = setTimeout(() => finish(() => reject(new TrackerError('PhoneNoVideo', 'No video from the phone'))), VIDEO_MS)
    const finish = (f: () => void) => {
      clearInterval(check)
      clearTimeout(late)
      f()
    }
    void video.then((s) => finish(() => resolve(s)))
  })
}
