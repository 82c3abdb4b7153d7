// Records a meeting in 30-second pieces from the computer's sound and the
// microphone mixed into one stream, and hands each audible piece on for
// transcription while the next one records.
import { bytesToBase64, plainType } from '../../../shared/voice/mic'
import { levelOf, pieceWorthSending, PIECE_MS } from '../../lib/recorder'

const TYPES = ['audio/webm;codecs=opus', 'audio/webm']
const TICK_MS = 200
const RELEASE_MS = 300

export interface Piece {
  audio: string
  mime: string
  seconds: number
  // start of the piece, seconds from the start of the recording
  t: number
}

export interface RecorderHooks {
  tick(elapsed: number, level: number): void
  piece(p: Piece): void
}

export interface Sources {
  computer: boolean
  mic: boolean
}

type Opened = { streams: MediaStream[]; message: string }

async function computerSound(): Promise<{ stream: MediaStream | null; message: string }> {
  try {
    const share = await navigator.mediaDevices.getDisplayMedia({
      video: true,
      audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
      systemAudio: 'include',
    } as DisplayMediaStreamOptions)
    for (const t of share.getVideoTracks()) t.enabled = false
    if (share.getAudioTracks().length) return { stream: share, message: '' }
    for (const t of share.getTracks()) t.stop()
    return {
      stream: null,
      message: 'This desktop shared no computer sound. Recording your microphone only.',
    }
  } catch (e) {
    const refused = e instanceof DOMException && e.name === 'NotAllowedError'
    return {
      stream: null,
      message: refused
        ? 'Computer sound was not shared. Recording your microphone only.'
        : "This computer couldn't share its sound. Recording your microphone only.",
    }
  }
}

export async function openSources(choice: Sources): Promise<Opened> {
  const streams: MediaStream[] = []
  let message = ''
  if (choice.computer) {
    const got = await computerSound()
    if (got.stream) streams.push(got.stream)
    message = got.message
  }
  if (choice.mic || !streams.length) {
    try {
      streams.push(await navigator.mediaDevices.getUserMedia({ audio: { echoCancellation: true, noiseSuppression: true } }))
    } catch {
      // told below when nothing at all gives sound
    }
  }
  return { streams, message }
}

export class MeetingRecorder {
  private ctx: AudioContext | null = null
  private analyser: AnalyserNode | null = null
  private mixed: MediaStream | null = null
  private rec: MediaRecorder | null = null
  private ticker: ReturnType<typeof setInterval> | undefined
  private pieceTimer: ReturnType<typeof setTimeout> | undefined
  private started = 0
  private on = false

  constructor(
    private streams: MediaStream[],
    private hooks: RecorderHooks,
  ) {}

  start(): void {
    this.ctx = new AudioContext()
    const dest = this.ctx.createMediaStreamDestination()
    this.analyser = this.ctx.createAnalyser()
    this.analyser.fftSize = 512
    for (const s of this.streams) {
      if (!s.getAudioTracks().length) continue
      const src = this.ctx.createMediaStreamSource(new MediaStream(s.getAudioTracks()))
      src.connect(dest)
      src.connect(this.analyser)
    }
    this.mixed = dest.stream
    this.on = true
    this.started = performance.now()
    this.startPiece()
  }

  private peak = 0

  private startPiece(): void {
    if (!this.on || !this.mixed || !this.analyser) return
    const type = TYPES.find((t) => MediaRecorder.isTypeSupported(t))
    const rec = type
      ? new MediaRecorder(this.mixed, { mimeType: type, audioBitsPerSecond: 32_000 })
      : new MediaRecorder(this.mixed, { audioBitsPerSecond: 32_000 })
    const chunks: Blob[] = []
    const begin = performance.now()
    this.peak = 0
    const wave = new Uint8Array(this.analyser.fftSize)
    const analyser = this.analyser
    clearInterval(this.ticker)
    this.ticker = setInterval(() => {
      analyser.getByteTimeDomainData(wave)
      const level = levelOf(wave)
      this.peak = Math.max(this.peak, level)
      this.hooks.tick((performance.now() - this.started) / 1000, level)
    }, TICK_MS)
    rec.ondataavailable = (e) => {
      if (e.data.size) chunks.push(e.data)
    }
    rec.onstop = () => {
      const ms = performance.now() - begin
      const peak = this.peak
      void this.finishPiece(chunks, rec.mimeType, ms, peak, (begin - this.started) / 1000)
      this.startPiece()
    }
    rec.start()
    this.rec = rec
    this.pieceTimer = setTimeout(() => rec.state !== 'inactive' && rec.stop(), PIECE_MS)
  }

  private async finishPiece(chunks: Blob[], recType: string, ms: number, peak: number, t: number): Promise<void> {
    const blob = new Blob(chunks, { type: recType || chunks[0]?.type || 'audio/webm' })
    if (!pieceWorthSending(peak, blob.size, ms)) return
    const audio = bytesToBase64(new Uint8Array(await blob.arrayBuffer()))
    this.hooks.piece({ audio, mime: plainType(blob.type) || 'audio/webm', seconds: Math.round(ms / 100) / 10, t: Math.round(t) })
  }

  // The running piece is stopped, so what it holds is still transcribed.
  stop(): void {
    if (!this.on) return
    this.on = false
    clearInterval(this.ticker)
    clearTimeout(this.pieceTimer)
    this.hooks.tick((performance.now() - this.started) / 1000, 0)
    if (this.rec && this.rec.state !== 'inactive') this.rec.stop()
    setTimeout(() => {
      for (const s of this.streams) for (const t of s.getTracks()) t.stop()
      void this.ctx?.close().catch(() => undefined)
    }, RELEASE_MS)
  }
}
