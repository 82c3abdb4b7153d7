// Files dropped, pasted or chosen: decks, PDFs and pictures put on the board.

import { ref } from 'vue'
import { addFiles, layFlat } from '../lib/files'
import { type EmbedItem, type Item, type Point, freeSpace, itemBox } from '../lib/items'
import { browserReaders } from '../lib/readers'
import type { BoardState } from './board'
import type { Changes } from './changes'

export function useFiles(b: BoardState, c: Changes) {
  const { items, st } = b
  const fileInput = ref<HTMLInputElement | null>(null)

  function fileHost() {
    return {
      status: (t: string) => (st.status = t),
      notice: (t: string) => b.notice(t, 6000),
      freeSpace: (w: number, h: number) => freeSpace(items.value, w, h, b.visible()),
      addEmbed: c.addEmbed,
      addItems: (made: Item[]) => {
        c.change([...items.value, ...made])
        st.tool = 'select'
        st.selected = made[made.length - 1].id
        const first = itemBox(made[0])
        b.fly(first)
      },
      color: () => st.color,
    }
  }
  const openFiles = (files: File[], point: Point | null = null) => addFiles(files, point, fileHost(), browserReaders)

  function onDrop(e: DragEvent): void {
    e.preventDefault()
    st.dragOver = false
    const files = [...(e.dataTransfer?.files ?? [])]
    if (files.length) void openFiles(files, b.toBoard(...b.canvasPoint(e)))
  }
  function onPaste(e: ClipboardEvent): void {
    if (st.editing || (e.target as HTMLElement)?.closest?.('input, textarea')) return
    const files = [...(e.clipboardData?.files ?? [])]
    if (files.length) {
      e.preventDefault()
      void openFiles(files)
    }
  }
  function chooseFiles(e: Event): void {
    const input = e.target as HTMLInputElement
    const files = [...(input.files ?? [])]
    input.value = ''
    if (files.length) void openFiles(files)
  }

  function flatten(embed: EmbedItem): void {
    const flat = layFlat(embed)
    c.change(items.value.flatMap((i) => (i.id === embed.id ? flat : [i])))
    st.tool = 'select'
  }

  return { fileInput, openFiles, onDrop, onPaste, chooseFiles, flatten }
}

export type Files = ReturnType<typeof useFiles>
