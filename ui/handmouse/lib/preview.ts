// The camera box: the mirrored picture, the tracked hand skeletons and the
// active area that spans the whole screen.
import { handBones, type HandFeatures } from './handFeatures'

const PAUSED = '#7A819C'
const PINCHING = '#B05BFF'
const TWO = '#FF3B5C'
const TRACKED = '#40D4FF'

export function boneColour(h: HandFeatures, paused: boolean): string {
  if (paused) return PAUSED
  if (h.pinch) return PINCHING
  return h.two ? TWO : TRACKED
}

export function drawPreview(ctx: CanvasRenderingContext2D, video: HTMLVideoElement | null, hands: HandFeatures[], paused: boolean): void {
  const { width: w, height: h } = ctx.canvas
  ctx.clearRect(0, 0, w, h)
  if (video && video.readyState >= 2) {
    ctx.save()
    ctx.globalAlpha = 0.6
    ctx.translate(w, 0)
    ctx.scale(-1, 1)
    ctx.drawImage(video, 0, 0, w, h)
    ctx.restore()
  }
  ctx.lineWidth = 2
  ctx.lineCap = 'round'
  for (const hand of hands) {
    ctx.strokeStyle = boneColour(hand, paused)
    ctx.beginPath()
    for (const [a, b] of handBones) {
      ctx.moveTo((1 - hand.lm[a].x) * w, hand.lm[a].y * h)
      ctx.lineTo((1 - hand.lm[b].x) * w, hand.lm[b].y * h)
    }
    ctx.stroke()
  }
  ctx.save()
  ctx.setLineDash([4, 4])
  ctx.lineWidth = 1
  ctx.strokeStyle = 'rgba(255, 255, 255, 0.25)'
  ctx.strokeRect(0.12 * w, 0.12 * h, 0.76 * w, 0.76 * h)
  ctx.restore()
}

// The hold ring: a faint circle and a clockwise arc from the top.
export function ringArc(value: number): string {
  const v = Math.min(1, Math.max(0, value))
  const r = 13
  const a = v * 2 * Math.PI - Math.PI / 2
  const x = 15 + r * Math.cos(a)
  const y = 15 + r * Math.sin(a)
  if (v >= 0.999) return `M15 2 A${r} ${r} 0 1 1 14.99 2`
  return `M15 2 A${r} ${r} 0 ${v > 0.5 ? 1 : 0} 1 ${x.toFixed(2)} ${y.toFixed(2)}`
}
