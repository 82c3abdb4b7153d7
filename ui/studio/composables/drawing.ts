// Drawing the board on its canvas, one frame at a time and only when something
// changed, and pictures of a part of the board for the assistant to read.

import { drawBoard } from '../lib/draw'
import { type Box, itemBox } from '../lib/items'
import type { BoardState } from './board'

export function useDrawing(b: BoardState) {
  const { view, st, items, laser, paint } = b
  const pictures = new Map<string, HTMLImageElement>()
  let lastFrame = 0

  function picture(src: string): HTMLImageElement | null {
    let img = pictures.get(src)
    if (!img) {
      img = new Image()
      img.onload = b.invalidate
      img.src = src
      pictures.set(src, img)
    }
    return img.complete && img.naturalWidth ? img : null
  }

  function frame(t: number): void {
    requestAnimationFrame(frame)
    const dt = Math.min(0.1, (t - (lastFrame || t)) / 1000)
    lastFrame = t
    if ((window as { __qevPaused?: boolean }).__qevPaused) return
    const flyTarget = paint.flyTarget
    if (flyTarget) {
      const k = 1 - Math.exp(-6.5 * dt)
      view.x += (flyTarget.x - view.x) * k
      view.y += (flyTarget.y - view.y) * k
      view.z += (flyTarget.z - view.z) * k
      if (
        Math.abs((flyTarget.x - view.x) * view.z) < 0.6 &&
        Math.abs((flyTarget.y - view.y) * view.z) < 0.6 &&
        Math.abs(flyTarget.z - view.z) < 0.002
      ) {
        Object.assign(view, flyTarget)
        paint.flyTarget = null
      }
      paint.dirty = true
    }
    const now = Date.now()
    if (laser.length || items.value.some((i) => i.born && now - i.born < 700)) paint.dirty = true
    if (!paint.dirty) return
    paint.dirty = false
    const c = b.canvasEl.value
    if (!c) return
    const ctx = c.getContext('2d')
    if (!ctx) return
    while (laser.length && now - laser[0].at > 650) laser.shift()
    const dpr = window.devicePixelRatio || 1
    ctx.save()
    ctx.scale(dpr, dpr)
    drawBoard(
      ctx,
      st.canvasW,
      st.canvasH,
      { items: items.value, view, light: st.light, selected: st.selected, selBox: st.selBox, laser, now, picture },
      itemBox,
    )
    ctx.restore()
  }

  function resize(): void {
    const c = b.canvasEl.value
    const w = b.wrapEl.value
    if (!c || !w) return
    const dpr = window.devicePixelRatio || 1
    st.canvasW = w.clientWidth
    st.canvasH = w.clientHeight
    c.width = Math.round(st.canvasW * dpr)
    c.height = Math.round(st.canvasH * dpr)
    paint.dirty = true
  }

  function areaPicture(area: Box, k: number): string {
    const c = document.createElement('canvas')
    c.width = Math.max(32, Math.round(area.w * k))
    c.height = Math.max(32, Math.round(area.h * k))
    const ctx = c.getContext('2d')!
    const v = { x: area.x, y: area.y, z: k }
    drawBoard(
      ctx,
      c.width,
      c.height,
      {
        items: items.value,
        view: v,
        light: st.light,
        selected: null,
        selBox: null,
        laser: [],
        now: Date.now() + 1e6,
        picture,
        grid: false,
      },
      itemBox,
    )
    return c.toDataURL('image/jpeg', 0.85)
  }

  // What a question is about: the selected box, else the selected item, else the view.
  function explainArea(): Box {
    if (st.selBox) return st.selBox
    const sel = items.value.find((i) => i.id === st.selected)
    return sel ? itemBox(sel) : b.visible()
  }

  return { frame, resize, areaPicture, explainArea }
}

export type Drawing = ReturnType<typeof useDrawing>
