// Paints a read slide as a 1280 x 720 picture in the studio's colours.

import type { SlideRead } from './pptx'

export const SLIDE_W = 1280
export const SLIDE_H = 720

// A word wider than the line is broken between its letters, so that nothing
// runs off the slide.
function pieces(measure: (text: string) => number, word: string, width: number): string[] {
  if (measure(word) <= width) return [word]
  const out: string[] = []
  let piece = ''
  for (const ch of word) {
    if (piece && measure(piece + ch) > width) {
      out.push(piece)
      piece = ch
    } else piece += ch
  }
  if (piece) out.push(piece)
  return out
}

// Lines no wider than `width`, as `measure` (the canvas's text width) sees them.
export function wrapLines(measure: (text: string) => number, text: string, width: number): string[] {
  const lines: string[] = []
  let line = ''
  for (const word of text
    .split(/\s+/)
    .filter(Boolean)
    .flatMap((w) => pieces(measure, w, width))) {
    const next = line ? `${line} ${word}` : word
    if (line && measure(next) > width) {
      lines.push(line)
      line = word
    } else line = next
  }
  if (line) lines.push(line)
  return lines
}

function wrap(ctx: CanvasRenderingContext2D, text: string, width: number): string[] {
  return wrapLines((t) => ctx.measureText(t).width, text, width)
}

async function picture(blob: Blob | null): Promise<ImageBitmap | null> {
  if (!blob) return null
  try {
    return await createImageBitmap(blob)
  } catch {
    return null
  }
}

function roundedClip(ctx: CanvasRenderingContext2D, x: number, y: number, w: number, h: number, r: number): void {
  ctx.beginPath()
  ctx.roundRect(x, y, w, h, r)
  ctx.clip()
}

export async function paintSlide(slide: SlideRead): Promise<string> {
  const canvas = document.createElement('canvas')
  canvas.width = SLIDE_W
  canvas.height = SLIDE_H
  const ctx = canvas.getContext('2d')!
  const bg = ctx.createLinearGradient(0, 0, SLIDE_W, SLIDE_H)
  bg.addColorStop(0, '#11163a')
  bg.addColorStop(1, '#070916')
  ctx.fillStyle = bg
  ctx.fillRect(0, 0, SLIDE_W, SLIDE_H)
  const glow = ctx.createRadialGradient(1050, 80, 0, 1050, 80, 520)
  glow.addColorStop(0, 'rgba(127,123,255,.30)')
  glow.addColorStop(1, 'rgba(127,123,255,0)')
  ctx.fillStyle = glow
  ctx.fillRect(0, 0, SLIDE_W, SLIDE_H)
  const bar = ctx.createLinearGradient(70, 0, 190, 0)
  bar.addColorStop(0, '#40D4FF')
  bar.addColorStop(1, '#B05BFF')
  ctx.fillStyle = bar
  ctx.fillRect(70, 78, 120, 6)

  const image = await picture(slide.image)
  const textWidth = image ? 620 : 1120
  ctx.textBaseline = 'top'
  ctx.font = 'bold 52px system-ui, sans-serif'
  ctx.fillStyle = '#F2F4FC'
  let y = 108
  for (const line of wrap(ctx, slide.title || `Slide ${slide.n}`, textWidth).slice(0, 3)) {
    ctx.fillText(line, 70, y)
    y += 64
  }
  y += 22
  ctx.font = '29px system-ui, sans-serif'
  bullets: for (const bullet of slide.bullets.slice(0, 9)) {
    const lines = wrap(ctx, bullet, textWidth - 40)
    for (const [i, line] of lines.entries()) {
      if (y + 40 > 650) {
        ctx.fillStyle = '#8f97b8'
        ctx.fillText('…', 106, y)
        break bullets
      }
      if (i === 0) {
        ctx.fillStyle = '#7F7BFF'
        ctx.beginPath()
        ctx.arc(80, y + 19, 5, 0, Math.PI * 2)
        ctx.fill()
      }
      ctx.fillStyle = '#C9CEE6'
      ctx.fillText(line, 106, y)
      y += 40
    }
    y += 12
  }
  if (image) {
    const k = Math.min(470 / image.width, 500 / image.height)
    const w = image.width * k
    const h = image.height * k
    const x = 740 + (470 - w) / 2
    const top = 110 + (500 - h) / 2
    ctx.save()
    roundedClip(ctx, x, top, w, h, 14)
    ctx.drawImage(image, x, top, w, h)
    ctx.restore()
    image.close()
  }
  ctx.font = '600 20px system-ui, sans-serif'
  ctx.fillStyle = '#6b7396'
  ctx.textAlign = 'right'
  ctx.textBaseline = 'alphabetic'
  ctx.fillText(`${slide.n} / ${slide.total}`, 1210, 660)
  return canvas.toDataURL('image/jpeg', 0.86)
}
