// The microphone recorder every page records speech with: one clip between
// start and stop, in the form that `transcribe` and `dictate` take, and a
// live input level for the recording bars. The clip's type is the one the
// recorder really used: Linux web views have no WebM and record audio/mp4.

export interface Clip {
  audio: string
  mime: string
  seconds: number
}

// What the recorder needs from the browser; tests hand in their own.
export interface MicEnv {
  getUserMedia(c: MediaStreamConstraints): Promise<MediaStream>
  isTypeSupported(type: string): boolean
  makeRecorder(stream: MediaStream, options?: MediaRecorderOptions): MediaRecorder
  makeAudioContext(): AudioContext
  now(): number
  frame(cb: () => void): void
  after(ms: number, cb: () => void): void
}

const MIN_SECONDS = 0.4
const PIECE_MS = 200
const STOP_WAIT_MS = 1000
const BITS_PER_SECOND = 32_000
const TYPES = ['audio/webm;codecs=opus', 'audio/webm']

export function browserMicEnv(): MicEnv {
  return {
    getUserMedia: (c) => navigator.mediaDevices.getUserMedia(c),
    isTypeSupported: (t) => typeof MediaRecorder !== 'undefined' && MediaRecorder.isTypeSupported(t),
    makeRecorder: (s, o) => new MediaRecorder(s, o),
    makeAudioContext: () => new AudioContext(),
    now: () => performance.now(),
    frame: (cb) => void requestAnimationFrame(cb),
    after: (ms, cb) => void setTimeout(cb, ms),
  }
}

export function bytesToBase64(bytes: Uint8Array): string {
  let bin = ''
  for (let i = 0; i < bytes.length; i += 32_768) bin += String.fromCharCode(...bytes.subarray(i, i + 32_768))
  return btoa(bin)
}

// The media type without parameters: "audio/webm;codecs=opus" is "audio/webm".
export function plainType(type: string): string {
  return type.split(';')[0].trim()
}

export class MicRecorder {
  rec: MediaRecorder | null = null
  chunks: Blob[] = []
  t0 = 0
  stream: MediaStream | null = null
  level = 0
  ctx: AudioContext | null = null
  private opening: Promise<void> | null = null

  constructor(private env: MicEnv = browserMicEnv()) {}

  // Throws when the microphone cannot be opened; the caller says so.
  start(): Promise<void> {
    if (this.rec) return Promise.resolve()
    if (!this.opening) this.opening = this.open().finally(() => (this.opening = null))
    return this.opening
  }

  private async open(): Promise<void> {
    const stream = await this.env.getUserMedia({
      audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true },
    })
    const type = TYPES.find((t) => {
      try {
        return this.env.isTypeSupported(t)
      } catch {
        return false
      }
    })
    let rec: MediaRecorder
    try {
      rec = type ? this.env.makeRecorder(stream, { mimeType: type, audioBitsPerSecond: BITS_PER_SECOND }) : this.env.makeRecorder(stream)
    } catch (err) {
      stream.getTracks().forEach((t) => t.stop())
      throw err
    }
    this.stream = stream
    this.rec = rec
    this.chunks = []
    this.t0 = this.env.now()
    rec.ondataavailable = (e) => {
      if (e.data && e.data.size > 0) this.chunks.push(e.data)
    }
    rec.start(PIECE_MS)
    this.meter(stream, rec)
  }

  private meter(stream: MediaStream, rec: MediaRecorder): void {
    try {
      const ctx = this.env.makeAudioContext()
      this.ctx = ctx
      const analyser = ctx.createAnalyser()
      analyser.fftSize = 512
      ctx.createMediaStreamSource(stream).connect(analyser)
      const samples = new Float32Array(analyser.fftSize)
      const tick = () => {
        if (this.rec !== rec) return
        analyser.getFloatTimeDomainData(samples)
        let sum = 0
        for (const v of samples) sum += v * v
        this.level = Math.min(1, 8 * Math.sqrt(sum / samples.length))
        this.env.frame(tick)
      }
      this.env.frame(tick)
    } catch {
      // Recording goes on without bars.
    }
  }

  // Null when nothing was recording, the clip is shorter than 0.4 s or
  // nothing was captured.
  async stop(): Promise<Clip | null> {
    const rec = this.rec
    if (!rec) return null
    const seconds = (this.env.now() - this.t0) / 1000
    if (rec.state !== 'inactive') {
      await new Promise<void>((resolve) => {
        rec.addEventListener('stop', () => resolve(), { once: true })
        // A recorder that never reports its stop keeps what it captured.
        this.env.after(STOP_WAIT_MS, resolve)
        try {
          rec.stop()
        } catch {
          resolve()
        }
      })
    }
    const chunks = this.chunks
    this.release()
    if (seconds < MIN_SECONDS || chunks.length === 0) return null
    // The type is known only once data has flowed.
    const type = rec.mimeType || chunks[0].type || 'audio/webm'
    const blob = new Blob(chunks, { type })
    const bytes = new Uint8Array(await blob.arrayBuffer())
    return { audio: bytesToBase64(bytes), mime: plainType(type), seconds }
  }

  private release(): void {
    this.rec = null
    this.level = 0
    this.chunks = []
    this.stream?.getTracks().forEach((t) => t.stop())
    this.stream = null
    this.ctx?.close().catch(() => undefined)
    this.ctx = null
  }
}
