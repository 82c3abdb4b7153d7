import type { Attachment } from './state'
import { cellLabel, fitWithin, sheetTimes, type Readers } from './attachments'

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image()
    img.onload = () => resolve(img)
    img.onerror = () => reject(new Error('This picture cannot be read.'))
    img.src = url
  })
}

function base64Of(dataUrl: string): string {
  return dataUrl.slice(dataUrl.indexOf(',') + 1)
}

async function readImage(f: File): Promise<Attachment> {
  const url = URL.createObjectURL(f)
  try {
    const img = await loadImage(url)
    const { w, h } = fitWithin(img.naturalWidth, img.naturalHeight)
    const canvas = document.createElement('canvas')
    canvas.width = w
    canvas.height = h
    canvas.getContext('2d')!.drawImage(img, 0, 0, w, h)
    const jpeg = canvas.toDataURL('image/jpeg', 0.86)
    return { kind: 'image', name: f.name, mime: 'image/jpeg', data: base64Of(jpeg), thumb: jpeg }
  } finally {
    URL.revokeObjectURL(url)
  }
}

function once(el: HTMLVideoElement, event: string, ms: number, timeoutText: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      cleanup()
      reject(new Error(timeoutText))
    }, ms)
    const ok = () => {
      cleanup()
      resolve()
    }
    const bad = () => {
      cleanup()
      reject(new Error('This video format cannot be read. Try an MP4.'))
    }
    const cleanup = () => {
      clearTimeout(timer)
      el.removeEventListener(event, ok)
      el.removeEventListener('error', bad)
    }
    el.addEventListener(event, ok)
    el.addEventListener('error', bad)
  })
}

async function seek(el: HTMLVideoElement, t: number): Promise<void> {
  el.currentTime = t
  await once(el, 'seeked', 3000, 'This video could not be read. Try an MP4.').catch(() => undefined)
}

async function readVideo(f: File): Promise<Attachment> {
  const url = URL.createObjectURL(f)
  const el = document.createElement('video')
  el.muted = true
  el.preload = 'auto'
  try {
    const loaded = once(el, 'loadeddata', 15000, 'The video took too long to open.')
    el.src = url
    await loaded
    let duration = el.duration
    if (!Number.isFinite(duration) || duration <= 0) {
      el.currentTime = 1e9
      await once(el, 'durationchange', 4000, 'This video could not be read. Try an MP4.').catch(() => undefined)
      duration = el.duration
    }
    if (!Number.isFinite(duration) || duration <= 0) throw new Error('This video could not be read. Try an MP4.')
    const cellW = 512
    const cellH = Math.round(512 * (el.videoWidth && el.videoHeight ? el.videoHeight / el.videoWidth : 0.5625))
    const canvas = document.createElement('canvas')
    canvas.width = cellW * 3
    canvas.height = cellH * 2
    const g = canvas.getContext('2d')!
    g.fillStyle = '#000'
    g.fillRect(0, 0, canvas.width, canvas.height)
    g.font = '600 22px sans-serif'
    const times = sheetTimes(duration)
    for (let i = 0; i < times.length; i++) {
      await seek(el, times[i])
      const x = (i % 3) * cellW
      const y = Math.floor(i / 3) * cellH
      g.drawImage(el, x, y, cellW, cellH)
      const label = cellLabel(i, times[i])
      const tw = g.measureText(label).width
      g.fillStyle = 'rgba(0,0,0,0.6)'
      g.fillRect(x + 8, y + 8, tw + 16, 32)
      g.fillStyle = '#fff'
      g.fillText(label, x + 16, y + 32)
    }
    const jpeg = canvas.toDataURL('image/jpeg', 0.85)
    return {
      kind: 'image',
      name: f.name,
      mime: 'image/jpeg',
      data: base64Of(jpeg),
      thumb: jpeg,
      video: true,
      note: `${Math.round(duration)} s video`,
    }
  } finally {
    el.removeAttribute('src')
    el.load()
    URL.revokeObjectURL(url)
  }
}

function readAs(f: File, how: 'text' | 'dataUrl'): Promise<string> {
  return new Promise((resolve, reject) => {
    const r = new FileReader()
    r.onload = () => resolve(String(r.result))
    r.onerror = () => reject(new Error(`Couldn't open ${f.name}.`))
    if (how === 'text') r.readAsText(f)
    else r.readAsDataURL(f)
  })
}

export function browserReaders(progress: (m: string) => void): Readers<File> {
  return {
    image: readImage,
    video: readVideo,
    base64: async (f) => base64Of(await readAs(f, 'dataUrl')),
    text: (f) => readAs(f, 'text'),
    progress,
  }
}
