// Keys and the window: shortcuts, and the title bar's buttons.

import { currentWindow, invokeCommand } from '../../shared/bridge/bridge'
import { itemBox } from '../lib/items'
import { type BoardState, TOOLS, contains } from './board'
import type { Changes } from './changes'
import type { PointerTools } from './pointer'

export function useKeys(b: BoardState, c: Changes, pointer: PointerTools) {
  const { items, st } = b

  function onKey(e: KeyboardEvent): void {
    const typing = (e.target as HTMLElement)?.closest?.('input, textarea, .deck')
    if (e.key === ' ' && !typing) pointer.keys.spaceDown = e.type === 'keydown'
    if (e.type !== 'keydown' || typing) {
      if (e.type === 'keydown' && e.key === 'Escape' && st.editing) {
        st.editing = null
        return
      }
      return
    }
    const ctrl = e.ctrlKey || e.metaKey
    if (ctrl && e.key.toLowerCase() === 'z') {
      e.preventDefault()
      return e.shiftKey ? c.redo() : c.undo()
    }
    if (ctrl && e.key.toLowerCase() === 'y') {
      e.preventDefault()
      return c.redo()
    }
    if (e.key === 'Delete' || e.key === 'Backspace') {
      const inBox = st.selBox ? items.value.filter((i) => contains(st.selBox!, itemBox(i))).map((i) => i.id) : []
      const ids = new Set([...(st.selected ? [st.selected] : []), ...inBox])
      if (ids.size) {
        c.removeItems(ids)
        st.selected = null
        st.selBox = null
      }
      return
    }
    if (e.key === 'Escape') {
      // Escape clears a selection first, then closes the window.
      if (st.selected || st.selBox) {
        st.selected = null
        st.selBox = null
        b.paint.dirty = true
      } else void close()
      return
    }
    if (ctrl || e.altKey) return
    const tool = TOOLS.find((t) => t.key === e.key.toUpperCase())
    if (tool) st.tool = tool.tool
  }

  async function close(): Promise<void> {
    b.speech.stop()
    await c.saveNow()
    void invokeCommand('hide_window', { label: 'studio' }).catch(() => undefined)
  }
  function minimise(): void {
    void invokeCommand('minimise_window', { label: 'studio' }).catch(() => undefined)
  }
  async function maximise(): Promise<void> {
    if (await currentWindow.isMaximized().catch(() => false)) await currentWindow.unmaximize().catch(() => undefined)
    else await currentWindow.maximize().catch(() => undefined)
  }
  function headerDown(e: MouseEvent): void {
    if (e.button !== 0 || (e.target as HTMLElement).closest('button, input, select')) return
    void invokeCommand('start_drag', { label: 'studio' }).catch(() => undefined)
  }

  return { onKey, close, minimise, maximise, headerDown }
}
