// Watches the hands through a camera and turns every video frame into the
// hands seen and the gestures they make. Nothing of the video leaves the page.
import { openLaptopCamera, type CameraDevices } from './camera'
import { classicRecogniser } from './classicGestures'
import type { GestureEvent, Recogniser } from './gestureEvent'
import { handFeatures, type HandFeatures } from './handFeatures'
import { loadHandLandmarker, type Landmarker, type LandmarkerLoader } from './landmarker'
import { openPhoneCamera, type Rtc } from './phoneCamera'
import { simpleRecogniser } from './simpleGestures'
import { cancelled } from './trackerError'
import { TrackSet } from './tracks'

export interface Frame {
  hands: HandFeatures[]
  events: GestureEvent[]
}

export interface TrackerOptions {
  base: string
  onFrame: (f: Frame) => void
  onStatus: (text: string) => void
  source?: string
  rtc?: Rtc
  scheme?: string
  // Stand-ins for the camera and the model, for tests.
  devices?: CameraDevices
  loadLandmarker?: LandmarkerLoader
}

// What the page needs of a tracker; a test can give it another.
export interface Tracker {
  readonly video: HTMLVideoElement | null
  start(): Promise<void>
  stop(): void
}

// Short losses of the hand do not end a drag; a frozen picture does.
const LOSS_TOLERANCE_MS = 180
const WATCHDOG_MS = 150
const STALL_MS = 300

export function recogniserFor(scheme: string | undefined): Recogniser {
  return scheme === 'classic' ? classicRecogniser() : simpleRecogniser()
}

export class HandTracker implements Tracker {
  video: HTMLVideoElement | null = null
  private readonly base: string
  private readonly recogniser: Recogniser
  private readonly tracks = new TrackSet()
  private dead = false
  private running = false
  private stream: MediaStream | null = null
  private pc: RTCPeerConnection | null = null
  private marker: Landmarker | null = null
  private watchdog: ReturnType<typeof setInterval> | null = null
  private frameHandle = 0
  private lastFrameAt = 0
  private lastHandsAt = -Infinity
  private lastVideoTime = -1
  private stalled = false
  private processed = false

  constructor(private readonly opts: TrackerOptions) {
    this.base = opts.base.replace(/\/+$/, '')
    this.recogniser = recogniserFor(opts.scheme)
  }

  async start(): Promise<void> {
    if (this.running || this.dead) return
    this.opts.onStatus('Starting the camera…')
    const stream = await this.openStream()
    this.stream = stream
    this.alive()
    const video = document.createElement('video')
    video.muted = true
    video.playsInline = true
    video.srcObject = stream
    this.video = video
    await video.play().catch(() => undefined)
    this.alive()
    this.opts.onStatus('Loading hand tracking…')
    const marker = await (this.opts.loadLandmarker ?? loadHandLandmarker)(this.base)
    this.marker = marker
    this.alive()
    this.running = true
    this.opts.onStatus('')
    this.watchdog = setInterval(() => this.watch(), WATCHDOG_MS)
    this.nextFrame()
  }

  stop(): void {
    const wasPhone = this.opts.source === 'phone'
    this.dead = true
    this.running = false
    if (this.watchdog) clearInterval(this.watchdog)
    this.watchdog = null
    this.cancelFrame()
    this.stream?.getTracks().forEach((t) => t.stop())
    this.stream = null
    this.pc?.close()
    this.pc = null
    if (wasPhone) void this.opts.rtc?.({ action: 'clear' }).catch(() => null)
    this.marker?.close()
    this.marker = null
    this.opts.onStatus('')
  }

  private openStream(): Promise<MediaStream> {
    if (this.opts.source === 'phone') {
      return openPhoneCamera(
        this.opts.rtc,
        (t) => !this.dead && this.opts.onStatus(t),
        (pc) => (this.pc = pc),
      )
    }
    return openLaptopCamera(this.opts.devices ?? navigator.mediaDevices)
  }

  // After each wait: a stop meanwhile releases what start opened and ends quietly.
  private alive(): void {
    if (!this.dead) return
    this.stop()
    throw cancelled()
  }

  private nextFrame(): void {
    const v = this.video
    if (!v || !this.running) return
    if ('requestVideoFrameCallback' in v) this.frameHandle = v.requestVideoFrameCallback(() => this.onVideoFrame())
    else this.frameHandle = requestAnimationFrame(() => this.onVideoFrame())
  }

  private cancelFrame(): void {
    const v = this.video
    if (!v) return
    if ('cancelVideoFrameCallback' in v) v.cancelVideoFrameCallback(this.frameHandle)
    else cancelAnimationFrame(this.frameHandle)
  }

  private onVideoFrame(): void {
    const v = this.video
    if (!this.running || !v) return
    if (v.readyState >= 2 && v.currentTime !== this.lastVideoTime) {
      this.lastVideoTime = v.currentTime
      this.process(v)
    }
    this.nextFrame()
  }

  private process(v: HTMLVideoElement): void {
    const now = performance.now()
    let found
    try {
      found = this.marker!.detect(v, now)
    } catch {
      return
    }
    const dt = this.processed ? (now - this.lastFrameAt) / 1000 : 0
    this.processed = true
    this.lastFrameAt = now
    this.stalled = false
    const hands = found.landmarks.map((lm, i) => handFeatures(lm, found.worldLandmarks[i], found.handedness[i]?.[0]?.categoryName ?? ''))
    this.deliver(hands, dt, now)
  }

  // One frame's hands, as detected, to the recogniser and the page. A frame
  // without hands during a drag is dropped, tracks and all, when the hands
  // were seen a moment ago.
  deliver(hands: HandFeatures[], dt: number, now: number): void {
    if (hands.length === 0 && now - this.lastHandsAt < LOSS_TOLERANCE_MS && this.recogniser.holding()) return
    if (hands.length > 0) this.lastHandsAt = now
    this.tracks.follow(hands, dt)
    const events = this.recogniser.pick(hands, now)
    this.tracks.settle()
    this.opts.onFrame({ hands, events })
  }

  private watch(): void {
    const now = performance.now()
    if (!this.running || !this.processed || now - this.lastFrameAt < STALL_MS) return
    if (this.stalled && !this.recogniser.running()) return
    this.stalled = true
    this.opts.onFrame({ hands: [], events: this.recogniser.pick([], now) })
  }
}
