// The least of the microphone recorder the chat needs. The recorder's real type
// is sent: Linux web views record audio/mp4 when webm is not available.
export interface Clip {
  audio: string
  mime: string
  seconds: number
}

const MIN_SECONDS = 0.4

function pickType(): string {
  for (const t of ['audio/webm;codecs=opus', 'audio/webm']) {
    try {
      if (MediaRecorder.isTypeSupported(t)) return t
    } catch {
      return ''
    }
  }
  return ''
}

function toBase64(buf: ArrayBuffer): string {
  const bytes = new Uint8Array(buf)
  let bin = ''
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000))
  return btoa(bin)
}

export function createMic() {
  let stream: MediaStream | null = null
  let recorder: MediaRecorder | null = null
  let chunks: Blob[] = []
  let started = 0
  let analyser: AnalyserNode | null = null
  let ctx: AudioContext | null = null

  function release(): void {
    stream?.getTracks().forEach((t) => t.stop())
    ctx?.close().catch(() => undefined)
    stream = null
    recorder = null
    analyser = null
    ctx = null
  }

  return {
    async start(): Promise<void> {
      stream = await navigator.mediaDevices.getUserMedia({ audio: true })
      const type = pickType()
      recorder = type ? new MediaRecorder(stream, { mimeType: type }) : new MediaRecorder(stream)
      chunks = []
      recorder.ondataavailable = (e) => e.data.size && chunks.push(e.data)
      recorder.start()
      started = performance.now()
      try {
        ctx = new AudioContext()
        analyser = ctx.createAnalyser()
        analyser.fftSize = 512
        ctx.createMediaStreamSource(stream).connect(analyser)
      } catch {
        analyser = null
      }
    },
    level(): number {
      if (!analyser) return 0
      const data = new Uint8Array(analyser.fftSize)
      analyser.getByteTimeDomainData(data)
      let peak = 0
      for (const v of data) peak = Math.max(peak, Math.abs(v - 128))
      return Math.min(1, peak / 60)
    },
    async stop(): Promise<Clip | null> {
      const rec = recorder
      if (!rec) return null
      const seconds = (performance.now() - started) / 1000
      const done = new Promise<void>((r) => (rec.onstop = () => r()))
      if (rec.state !== 'inactive') rec.stop()
      await done
      const mime = (rec.mimeType || chunks[0]?.type || 'audio/webm').split(';')[0]
      release()
      if (seconds < MIN_SECONDS || chunks.length === 0) return null
      const blob = new Blob(chunks, { type: mime })
      return { audio: toBase64(await blob.arrayBuffer()), mime, seconds: Math.round(seconds * 10) / 10 }
    },
    cancel(): void {
      try {
        recorder?.stop()
      } catch {
        return
      } finally {
        release()
      }
    },
  }
}
