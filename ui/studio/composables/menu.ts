// The context menu on the board, its items and embeds.

import { shallowRef } from 'vue'
import { type EmbedItem, freeSpace, itemAt } from '../lib/items'
import { type MenuAction, type MenuEntry, type MenuTarget, menuEntries, menuPlace } from '../lib/menu'
import type { Ask } from './ask'
import type { BoardState } from './board'
import type { Changes } from './changes'
import type { Embeds } from './embeds'
import type { Files } from './files'
import type { Models } from './models'
import { type PointerTools, focusTextEditor } from './pointer'

export function useMenu(b: BoardState, c: Changes, pointer: PointerTools, ask: Ask, models: Models, files: Files, embeds: Embeds) {
  const { items, st, view } = b
  const menu = shallowRef<null | { target: MenuTarget; entries: MenuEntry[]; x: number; y: number }>(null)

  function openMenu(e: MouseEvent, embed?: EmbedItem): void {
    if (st.editing) pointer.commitText()
    const [cx, cy] = b.canvasPoint(e)
    const hit = embed ?? itemAt(items.value, b.toBoard(cx, cy), 6 / view.z)
    const target: MenuTarget = !hit ? { kind: 'board' } : hit.kind === 'embed' ? { kind: 'embed', embed: hit } : { kind: 'item', item: hit }
    const entries = menuEntries(target, target.kind === 'embed' && models.canSave(target.embed))
    menu.value = { target, entries, ...menuPlace(cx, cy, entries.length, st.canvasW, st.canvasH) }
  }

  const closeMenu = () => (menu.value = null)

  function menuPick(action: MenuAction): void {
    const target = menu.value?.target
    menu.value = null
    if (!target) return
    if (target.kind === 'board') {
      if (action === 'explainView') {
        st.selected = null
        st.selBox = null
        void ask.explain()
      }
      if (action === 'fitAll') embeds.fitAll()
      if (action === 'newSpace') {
        const [x, y] = freeSpace(items.value, 1000, 660, b.visible())
        b.fly({ x, y, w: 1000, h: 660 })
      }
      if (action === 'openFile') files.fileInput.value?.click()
      return
    }
    const id = target.kind === 'embed' ? target.embed.id : target.item.id
    const it = items.value.find((i) => i.id === id)
    if (!it) return
    if (action === 'zoom' && it.kind === 'embed') embeds.zoomTo(it)
    if (action === 'layflat' && it.kind === 'embed') files.flatten(it)
    if (action === 'save3d' && it.kind === 'embed') void models.saveModel(it)
    if (action === 'remove' || action === 'delete') {
      c.removeItems(new Set([id]))
      st.selected = null
      return
    }
    st.selBox = null
    st.selected = id
    if (action === 'explain') void ask.explain()
    if (action === 'breakdown') void models.breakdownOf()
    if (action === 'edit' && it.kind === 'text') {
      st.editing = { id, x: it.x, y: it.y, text: it.text, size: it.size }
      focusTextEditor()
    }
  }

  return { menu, openMenu, closeMenu, menuPick }
}
