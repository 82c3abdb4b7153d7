// The pointer tools on the canvas: select and move, pen and highlighter,
// shapes, text, eraser and laser; panning and zooming.

import { computed, nextTick } from 'vue'
import { remember } from '../lib/history'
import { type Item, type Point, type StrokeItem, type TextItem, clampZoom, itemAt, newId } from '../lib/items'
import { type BoardState, moveBy } from './board'
import type { Changes } from './changes'
import type { NeatWriting } from './neatWriting'

type Drag = {
  kind: 'pan' | 'move' | 'stroke' | 'shape' | 'box' | 'laser'
  start: Point
  cx: number
  cy: number
  id?: string
  moved?: boolean
  before?: Item[]
}

export const focusTextEditor = () => void nextTick(() => (document.querySelector('.text-editor') as HTMLTextAreaElement | null)?.focus())

export function usePointerTools(b: BoardState, c: Changes, ink: NeatWriting) {
  const { items, history, st, view, laser, paint } = b
  let drag: Drag | null = null
  // Space held down turns any tool into panning.
  const keys = { spaceDown: false }

  function pointerDown(e: PointerEvent): void {
    if (st.editing) commitText()
    const [cx, cy] = b.canvasPoint(e)
    const p = b.toBoard(cx, cy)
    b.canvasEl.value!.setPointerCapture(e.pointerId)
    if (e.button === 1 || keys.spaceDown) {
      drag = { kind: 'pan', start: p, cx, cy }
      return
    }
    if (e.button !== 0) return
    const tolerance = 6 / view.z
    // Drawing with any other tool lets go of the selection.
    if (st.tool !== 'select') {
      st.selected = null
      st.selBox = null
    }
    switch (st.tool) {
      case 'select': {
        const hit = itemAt(items.value, p, tolerance)
        st.selBox = null
        st.selected = hit?.id ?? null
        drag = hit ? { kind: 'move', start: p, cx, cy, id: hit.id, before: items.value } : { kind: 'box', start: p, cx, cy }
        break
      }
      case 'pen':
      case 'hl': {
        const stroke: StrokeItem = {
          id: newId(),
          kind: 'stroke',
          pts: [p],
          color: st.color,
          w: st.tool === 'hl' ? st.width * 4 : st.width,
          ...(st.tool === 'hl' ? { hl: true } : {}),
        }
        remember(history, items.value)
        items.value = [...items.value, stroke]
        drag = { kind: 'stroke', start: p, cx, cy, id: stroke.id }
        break
      }
      case 'shape': {
        const shape: Item = { id: newId(), kind: 'shape', t: st.shape, x: p[0], y: p[1], w: 0, h: 0, color: st.color, lw: st.width }
        remember(history, items.value)
        items.value = [...items.value, shape]
        drag = { kind: 'shape', start: p, cx, cy, id: shape.id }
        break
      }
      case 'text':
        st.editing = { id: null, x: p[0], y: p[1], text: '', size: Math.max(16, 5 * st.width) }
        focusTextEditor()
        break
      case 'eraser': {
        const hit = itemAt(items.value, p, tolerance)
        if (hit) c.removeItems(new Set([hit.id]))
        break
      }
      case 'laser':
        laser.push({ p, at: Date.now() })
        drag = { kind: 'laser', start: p, cx, cy }
        break
    }
    paint.dirty = true
  }

  function pointerMove(e: PointerEvent): void {
    if (!drag) return
    const [cx, cy] = b.canvasPoint(e)
    const p = b.toBoard(cx, cy)
    const d = drag
    if (d.kind === 'pan') {
      view.x -= (cx - d.cx) / view.z
      view.y -= (cy - d.cy) / view.z
      d.cx = cx
      d.cy = cy
    } else if (d.kind === 'move' && d.id) {
      const [dx, dy] = [p[0] - d.start[0], p[1] - d.start[1]]
      d.start = p
      d.moved = true
      b.replace(d.id, (it) => moveBy(it, dx, dy))
    } else if (d.kind === 'stroke' && d.id) {
      b.replace(d.id, (it) => {
        const s = it as StrokeItem
        const last = s.pts[s.pts.length - 1]
        return Math.hypot(p[0] - last[0], p[1] - last[1]) > 1.2 / view.z ? { ...s, pts: [...s.pts, p] } : s
      })
    } else if (d.kind === 'shape' && d.id) {
      let [w, h] = [p[0] - d.start[0], p[1] - d.start[1]]
      if (e.shiftKey && (st.shape === 'rect' || st.shape === 'ellipse')) {
        const m = Math.max(Math.abs(w), Math.abs(h))
        w = Math.sign(w || 1) * m
        h = Math.sign(h || 1) * m
      }
      b.replace(d.id, (it) => ({ ...it, w, h }) as Item)
    } else if (d.kind === 'box') {
      st.selBox = {
        x: Math.min(d.start[0], p[0]),
        y: Math.min(d.start[1], p[1]),
        w: Math.abs(p[0] - d.start[0]),
        h: Math.abs(p[1] - d.start[1]),
      }
    } else if (d.kind === 'laser') {
      laser.push({ p, at: Date.now() })
    }
    paint.dirty = true
  }

  function pointerUp(): void {
    const d = drag
    drag = null
    if (!d) return
    if (d.kind === 'move' && d.moved && d.before) {
      c.dragged(d.before)
    } else if (d.kind === 'stroke' && d.id) {
      ink.finishStroke(d.id)
    } else if (d.kind === 'shape' && d.id) {
      const it = items.value.find((i) => i.id === d.id)
      if (it && it.kind === 'shape' && Math.abs(it.w) + Math.abs(it.h) < 4) items.value = items.value.filter((i) => i.id !== d.id)
      history.redo = []
      c.touched()
    } else if (d.kind === 'box' && st.selBox && st.selBox.w * view.z < 8) {
      st.selBox = null
    }
    paint.dirty = true
  }

  function wheel(e: WheelEvent): void {
    e.preventDefault()
    if (e.shiftKey && !e.ctrlKey) {
      view.x += (e.deltaY || e.deltaX) / view.z
    } else {
      const [cx, cy] = b.canvasPoint(e)
      const before = b.toBoard(cx, cy)
      view.z = clampZoom(view.z * Math.exp(-0.0015 * e.deltaY))
      view.x = before[0] - cx / view.z
      view.y = before[1] - cy / view.z
    }
    paint.flyTarget = null
    paint.dirty = true
  }

  function doubleClick(e: MouseEvent): void {
    const [cx, cy] = b.canvasPoint(e)
    const hit = itemAt(items.value, b.toBoard(cx, cy), 6 / view.z)
    if (hit?.kind === 'text') st.editing = { id: hit.id, x: hit.x, y: hit.y, text: hit.text, size: hit.size }
  }

  function commitText(): void {
    const ed = st.editing
    st.editing = null
    if (!ed) return
    const text = ed.text.replace(/\s+$/, '')
    if (ed.id) {
      c.change(text ? items.value.map((i) => (i.id === ed.id ? ({ ...i, text } as Item) : i)) : items.value.filter((i) => i.id !== ed.id))
    } else if (text) {
      c.change([...items.value, { id: newId(), kind: 'text', x: ed.x, y: ed.y, text, size: ed.size, color: st.color } satisfies TextItem])
    }
  }

  const editorStyle = computed(() => {
    const ed = st.editing
    if (!ed) return {}
    return {
      left: `${(ed.x - view.x) * view.z}px`,
      top: `${(ed.y - view.y) * view.z}px`,
      fontSize: `${ed.size * view.z}px`,
      color: st.color,
    }
  })

  return { keys, pointerDown, pointerMove, pointerUp, wheel, doubleClick, commitText, editorStyle }
}

export type PointerTools = ReturnType<typeof usePointerTools>
