// Draws the board on a 2D canvas: grid, items, selection and laser.

import type { Box, Item, Point, View } from './items'

export interface DrawState {
  items: Item[]
  view: View
  light: boolean
  selected: string | null
  selBox: Box | null
  laser: { p: Point; at: number }[]
  now: number
  // Pictures decoded once per data URL.
  picture: (src: string) => HTMLImageElement | null
  grid?: boolean
}

const FADE_MS = 600

function strokePath(ctx: CanvasRenderingContext2D, pts: Point[]): void {
  ctx.beginPath()
  ctx.moveTo(pts[0][0], pts[0][1])
  if (pts.length === 1) ctx.lineTo(pts[0][0] + 0.01, pts[0][1])
  for (let i = 1; i < pts.length - 1; i++) {
    const mx = (pts[i][0] + pts[i + 1][0]) / 2
    const my = (pts[i][1] + pts[i + 1][1]) / 2
    ctx.quadraticCurveTo(pts[i][0], pts[i][1], mx, my)
  }
  if (pts.length > 1) ctx.lineTo(pts[pts.length - 1][0], pts[pts.length - 1][1])
  ctx.stroke()
}

function drawItem(ctx: CanvasRenderingContext2D, it: Item, s: DrawState): void {
  const age = it.born ? (s.now - it.born) / FADE_MS : 1
  if (age < 0) return
  const grow = Math.min(1, age)
  ctx.globalAlpha = grow
  ctx.lineCap = 'round'
  ctx.lineJoin = 'round'
  switch (it.kind) {
    case 'stroke': {
      ctx.strokeStyle = it.color
      ctx.lineWidth = it.w
      if (it.hl) ctx.globalAlpha *= 0.35
      const pts = grow < 1 ? it.pts.slice(0, Math.max(1, Math.ceil(it.pts.length * grow))) : it.pts
      if (pts.length) strokePath(ctx, pts)
      break
    }
    case 'shape': {
      ctx.strokeStyle = it.color
      ctx.fillStyle = it.color
      ctx.lineWidth = it.lw
      if (it.t === 'rect') {
        ctx.beginPath()
        ctx.roundRect(Math.min(it.x, it.x + it.w), Math.min(it.y, it.y + it.h), Math.abs(it.w), Math.abs(it.h), 8)
        ctx.stroke()
      } else if (it.t === 'ellipse') {
        ctx.beginPath()
        ctx.ellipse(it.x + it.w / 2, it.y + it.h / 2, Math.abs(it.w / 2), Math.abs(it.h / 2), 0, 0, Math.PI * 2)
        ctx.stroke()
      } else if (it.t === 'highlight') {
        ctx.globalAlpha *= 0.28
        ctx.fillRect(Math.min(it.x, it.x + it.w), Math.min(it.y, it.y + it.h), Math.abs(it.w), Math.abs(it.h))
      } else {
        ctx.beginPath()
        ctx.moveTo(it.x, it.y)
        ctx.lineTo(it.x + it.w, it.y + it.h)
        if (it.t === 'arrow') {
          const a = Math.atan2(it.h, it.w)
          const len = 10 + 2.5 * it.lw
          for (const d of [0.45, -0.45]) {
            ctx.moveTo(it.x + it.w, it.y + it.h)
            ctx.lineTo(it.x + it.w - len * Math.cos(a + d), it.y + it.h - len * Math.sin(a + d))
          }
        }
        ctx.stroke()
      }
      if (it.label) {
        ctx.globalAlpha = grow
        ctx.font = `600 ${it.fs ?? 18}px system-ui, sans-serif`
        ctx.textAlign = 'center'
        ctx.textBaseline = 'middle'
        ctx.fillText(it.label, it.x + it.w / 2, it.y + it.h / 2)
      }
      break
    }
    case 'text': {
      ctx.fillStyle = it.color
      ctx.font = `${it.bold ? 'bold ' : ''}${it.size}px ${it.hand ? "'Segoe Print', 'Comic Neue', 'Comic Sans MS', cursive" : 'system-ui, sans-serif'}`
      ctx.textAlign = 'left'
      ctx.textBaseline = 'top'
      const shown = grow < 1 ? it.text.slice(0, Math.ceil(it.text.length * grow)) : it.text
      shown.split('\n').forEach((line, i) => ctx.fillText(line, it.x, it.y + i * it.size * 1.3))
      break
    }
    case 'image': {
      const img = s.picture(it.src)
      if (img) ctx.drawImage(img, it.x, it.y, it.w, it.h)
      ctx.strokeStyle = 'rgba(150,165,255,.25)'
      ctx.lineWidth = 1 / s.view.z
      ctx.strokeRect(it.x, it.y, it.w, it.h)
      break
    }
    case 'embed':
      // Embeds are laid over the canvas as page elements.
      break
  }
  ctx.globalAlpha = 1
}

export function drawBoard(ctx: CanvasRenderingContext2D, cw: number, ch: number, s: DrawState, box: (it: Item) => Box): void {
  const { view } = s
  ctx.setTransform(1, 0, 0, 1, 0, 0)
  ctx.fillStyle = s.light ? '#F7F7F4' : '#0D1022'
  ctx.fillRect(0, 0, cw, ch)
  if (s.grid !== false && 32 * view.z > 8) {
    ctx.fillStyle = s.light ? 'rgba(20,22,43,.12)' : 'rgba(150,165,255,.12)'
    const step = 32 * view.z
    const ox = -((view.x * view.z) % step)
    const oy = -((view.y * view.z) % step)
    for (let x = ox; x < cw; x += step) for (let y = oy; y < ch; y += step) ctx.fillRect(x - 0.75, y - 0.75, 1.5, 1.5)
  }
  ctx.setTransform(view.z, 0, 0, view.z, -view.x * view.z, -view.y * view.z)
  for (const it of s.items) drawItem(ctx, it, s)
  ctx.strokeStyle = '#40D4FF'
  ctx.lineWidth = 1.5 / view.z
  const sel = s.selected ? s.items.find((i) => i.id === s.selected) : null
  if (sel) {
    const b = box(sel)
    ctx.strokeRect(b.x - 4 / view.z, b.y - 4 / view.z, b.w + 8 / view.z, b.h + 8 / view.z)
  }
  if (s.selBox) {
    ctx.setLineDash([6 / view.z, 5 / view.z])
    ctx.strokeRect(s.selBox.x, s.selBox.y, s.selBox.w, s.selBox.h)
    ctx.setLineDash([])
  }
  const trail = s.laser.filter((l) => s.now - l.at < 650)
  for (let i = 1; i < trail.length; i++) {
    const fresh = 1 - (s.now - trail[i].at) / 650
    ctx.strokeStyle = `rgba(255,60,80,${fresh})`
    ctx.shadowColor = '#ff3c50'
    ctx.shadowBlur = 12
    ctx.lineWidth = (2 + 5 * fresh) / view.z
    ctx.beginPath()
    ctx.moveTo(trail[i - 1].p[0], trail[i - 1].p[1])
    ctx.lineTo(trail[i].p[0], trail[i].p[1])
    ctx.stroke()
  }
  ctx.shadowBlur = 0
  const tip = trail[trail.length - 1]
  if (tip) {
    ctx.fillStyle = '#fff'
    ctx.beginPath()
    ctx.arc(tip.p[0], tip.p[1], 3 / view.z, 0, Math.PI * 2)
    ctx.fill()
  }
}
