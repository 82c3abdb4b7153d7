// The embeds laid over the canvas (models, decks, scenes): placing, dragging
// and resizing them, and flying the view to them.

import { type EmbedItem, type Item, EMBED_MIN, itemBox, unionBox } from '../lib/items'
import type { BoardState } from './board'
import type { Changes } from './changes'

export function useEmbeds(b: BoardState, c: Changes) {
  const { items, view } = b
  let embedDrag: null | { id: string; cx: number; cy: number; before: Item[]; resize: boolean } = null

  function embedStyle(e: EmbedItem): Record<string, string> {
    return {
      left: `${(e.x - view.x) * view.z}px`,
      top: `${(e.y - view.y) * view.z}px`,
      width: `${e.w}px`,
      height: `${e.h}px`,
      transform: `scale(${view.z})`,
    }
  }

  function embedDown(e: PointerEvent, embed: EmbedItem, resize = false): void {
    if (e.button !== 0 || (e.target as HTMLElement).closest('button')) return
    ;(e.currentTarget as HTMLElement).setPointerCapture(e.pointerId)
    embedDrag = { id: embed.id, cx: e.clientX, cy: e.clientY, before: items.value, resize }
  }
  function embedMove(e: PointerEvent): void {
    const d = embedDrag
    if (!d) return
    const [dx, dy] = [(e.clientX - d.cx) / view.z, (e.clientY - d.cy) / view.z]
    d.cx = e.clientX
    d.cy = e.clientY
    b.replace(d.id, (it) => {
      const em = it as EmbedItem
      return d.resize
        ? { ...em, w: Math.max(EMBED_MIN[0], em.w + dx), h: Math.max(EMBED_MIN[1], em.h + dy) }
        : { ...em, x: em.x + dx, y: em.y + dy }
    })
  }
  function embedUp(): void {
    if (!embedDrag) return
    const before = embedDrag.before
    embedDrag = null
    c.dragged(before)
  }
  const zoomTo = (e: EmbedItem) => b.fly({ x: e.x, y: e.y, w: e.w, h: e.h })
  // A scene plays once; the board then opens it without playing.
  const markPlayed = (e: EmbedItem) => c.quietChange(items.value.map((i) => (i.id === e.id ? { ...i, played: true } : i)))

  function fitAll(): void {
    const all = unionBox(items.value.map(itemBox))
    if (!all) {
      b.paint.flyTarget = { x: 0, y: 0, z: 1 }
      return
    }
    b.fly(all, 0.08)
  }

  function focusOn(id: string): void {
    const it = items.value.find((i) => i.id === id)
    if (it) b.fly(itemBox(it))
  }

  return { embedStyle, embedDown, embedMove, embedUp, zoomTo, markPlayed, fitAll, focusOn }
}

export type Embeds = ReturnType<typeof useEmbeds>
