// The part labels: a dot on the part, a thin stem and a pill with the name,
// laid out so that pills do not cover each other.

export const LABEL_CSS = `
.n3l{position:absolute;left:0;top:0;pointer-events:none;display:none;will-change:transform}
.n3l .n3l-dot{position:absolute;left:-3px;top:-3px;width:6px;height:6px;border-radius:50%;background:#fff;box-shadow:0 0 6px rgba(64,212,255,.9)}
.n3l .n3l-stem{position:absolute;left:0;width:1px;background:rgba(200,210,255,.55)}
.n3l .n3l-pill{position:absolute;white-space:nowrap;transform:translateX(-50%);font:600 12px/1.2 system-ui,sans-serif;padding:6px 10px;border-radius:8px;background:rgba(13,16,32,.86);border:1px solid rgba(150,165,255,.28);color:#e8ecff}
.n3l.hl .n3l-pill{background:linear-gradient(90deg,#40D4FF,#7F7BFF,#B05BFF);color:#fff;border-color:transparent}
`

export function injectLabelStyle(): void {
  if (typeof document === 'undefined' || document.getElementById('n3l-css')) return
  const style = document.createElement('style')
  style.id = 'n3l-css'
  style.textContent = LABEL_CSS
  document.head.appendChild(style)
}

export interface LabelBox {
  x: number // anchor on screen
  y: number
  width: number
}

const RAISE = 30 // the pill's normal height above its anchor
const ROW = 32

// The vertical offsets a pill tries, from its normal place: higher up, then
// below its anchor, then higher still.
const TRIES = [0, -30, -60, -90, -120, RAISE + ROW, RAISE + 2 * ROW, -150, -180]

// Pills from top to bottom each take the first free place; a pill with none
// stays at its normal height. Returns each pill's top and its shift sideways.
export function declutter(labels: LabelBox[], viewWidth: number, viewHeight: number): { dy: number; dx: number }[] {
  const order = labels.map((_, i) => i).sort((a, b) => labels[a].y - labels[b].y)
  const placed: { x: number; y: number; w: number }[] = []
  const out: { dy: number; dx: number }[] = labels.map(() => ({ dy: 0, dx: 0 }))
  for (const i of order) {
    const l = labels[i]
    const half = l.width / 2
    const x = Math.max(4 + half, Math.min(l.x, viewWidth - 4 - half))
    const dx = x - l.x
    let chosen = 0
    for (const dy of TRIES) {
      const top = l.y - RAISE + dy
      if (top < 4 || top + 26 > viewHeight - 4) continue
      const clash = placed.some((p) => Math.abs(p.x - x) < (p.w + l.width) / 2 + 6 && Math.abs(p.y - top) < ROW)
      if (!clash) {
        chosen = dy
        break
      }
    }
    placed.push({ x, y: l.y - RAISE + chosen, w: l.width })
    out[i] = { dy: chosen, dx }
  }
  return out
}

// Without a measured width: 7.2 pixels a character plus the padding.
export const estimatedWidth = (text: string) => text.length * 7.2 + 22
