// Hand gestures from the camera: the board as the gesture engine sees it.

import { reactive } from 'vue'
import type { PageEvent } from '../../shared/bridge/events'
import { type HandGesture, type HandHost, type ModelControl, StudioHands } from '../lib/hands'
import { remember } from '../lib/history'
import { type StrokeItem, itemAt, itemBox, newId } from '../lib/items'
import type { Ask } from './ask'
import { type BoardState, moveBy } from './board'
import type { Changes } from './changes'
import type { Embeds } from './embeds'
import type { Models } from './models'
import type { NeatWriting } from './neatWriting'

export function useHands(b: BoardState, c: Changes, ink: NeatWriting, ask: Ask, models: Models, embeds: Embeds) {
  const { items, history, st, view, paint, laser } = b
  const hand = reactive({ on: false, air: false, cursor: null as { x: number; y: number; hold: number } | null })

  function modelControl(id: string): ModelControl | null {
    const viewer = models.viewOf(id)?.viewer?.()
    if (!viewer) return null
    return {
      rotateBy: (a, bb) => viewer.rotateBy(a, bb),
      explode: () => viewer.explodeTarget,
      setExplode: (amount) => viewer.setExplode(amount),
      pick: (x, y) => viewer.pickAt(x, y),
    }
  }

  const handHost: HandHost = {
    view,
    canvas: () => {
      const r = b.canvasEl.value?.getBoundingClientRect()
      return r ? { left: r.left, top: r.top, width: r.width, height: r.height } : { left: 0, top: 0, width: st.canvasW, height: st.canvasH }
    },
    items: () => items.value,
    embedAt: (p) => [...b.embeds.value].reverse().find((e) => p[0] >= e.x && p[0] <= e.x + e.w && p[1] >= e.y && p[1] <= e.y + e.h) ?? null,
    itemAt: (p) => itemAt(items.value, p, 6 / view.z),
    model: modelControl,
    deck: (id) => {
      const d = models.viewOf(id)
      return d?.next && d.prev ? { next: d.next, prev: d.prev } : null
    },
    moveBy: (id, dx, dy) => b.replace(id, (it) => moveBy(it, dx, dy)),
    moved: c.dragged,
    zoomAbout: (cx, cy, z) => {
      const before = b.toBoard(cx, cy)
      Object.assign(view, { z, x: before[0] - cx / z, y: before[1] - cy / z })
      paint.flyTarget = null
      paint.dirty = true
    },
    redraw: () => {
      paint.flyTarget = null
      paint.dirty = true
    },
    select: (id) => {
      st.selected = id
      st.selBox = null
      paint.dirty = true
    },
    selectBox: (box) => {
      st.selBox = box
      st.selected = null
      paint.dirty = true
    },
    explain: () => void ask.explain(),
    fitAll: embeds.fitAll,
    zoomTo: (it) => b.fly(itemBox(it)),
    editText: (it) => {
      if (it.kind === 'text') st.editing = { id: it.id, x: it.x, y: it.y, text: it.text, size: it.size }
    },
    laser: (p) => {
      laser.push({ p, at: Date.now() })
      paint.dirty = true
    },
    press: (x, y) => {
      const target = document.elementFromPoint(x, y)?.closest<HTMLElement>('button, .embed-frozen')
      target?.click()
      return !!target
    },
    menu: (x, y) =>
      void document
        .elementFromPoint(x, y)
        ?.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 2 })),
    airDrawing: () => hand.on && hand.air,
    strokeStart: (p) => {
      const stroke: StrokeItem = { id: newId(), kind: 'stroke', pts: [p], color: st.color, w: st.width }
      remember(history, items.value)
      items.value = [...items.value, stroke]
      paint.dirty = true
      return stroke.id
    },
    strokeAdd: (id, p) => b.replace(id, (it) => (it.kind === 'stroke' ? { ...it, pts: [...it.pts, p] } : it)),
    strokeEnd: ink.finishStroke,
    cursor: (at) => (hand.cursor = at),
    stopAll: () => {
      b.speech.stop()
      models.refs.forEach((_, id) => models.viewOf(id)?.stop?.())
    },
    later: (fn, ms) => {
      const t = setTimeout(fn, ms)
      return () => clearTimeout(t)
    },
  }
  const hands = new StudioHands(handHost)

  function onHand(e: PageEvent): boolean {
    if (e.type === 'handstop') hands.stop()
    else if (e.type === 'handmouse') hand.on = e.on === true
    else if (e.type === 'hand') {
      const ev = (e.ev && typeof e.ev === 'object' ? e.ev : {}) as unknown as HandGesture
      const at = hands.pagePoint(e as { cx?: unknown; cy?: unknown }, ev, { w: window.innerWidth, h: window.innerHeight })
      hands.gesture(ev, at, 'box' in e ? e.box : null)
    } else return false
    return true
  }

  return { hand, hands, onHand }
}
