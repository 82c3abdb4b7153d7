// The board's context menu: what it offers on an embed, on an item and on
// empty board, and where it opens so that it stays inside the canvas.

import type { EmbedItem, Item } from './items'
import { partCount } from './embeds'

export type MenuAction =
  | 'zoom'
  | 'save3d'
  | 'layflat'
  | 'remove'
  | 'explain'
  | 'breakdown'
  | 'edit'
  | 'delete'
  | 'explainView'
  | 'fitAll'
  | 'newSpace'
  | 'openFile'

export interface MenuEntry {
  action: MenuAction
  label: string
}
export type MenuTarget = { kind: 'embed'; embed: EmbedItem } | { kind: 'item'; item: Item } | { kind: 'board' }

export const MENU_WIDTH = 180
export const MENU_ROW = 30
const MENU_PAD = 6
const MARGIN = 4

// "Save 3D file" is offered only where the board can export a model.
export function menuEntries(target: MenuTarget, canSave3d: boolean): MenuEntry[] {
  if (target.kind === 'embed') {
    const e = target.embed
    return [
      { action: 'zoom', label: 'Zoom here' },
      ...(canSave3d && e.type === 'model' && partCount(e) > 0 ? [{ action: 'save3d', label: 'Save 3D file' } as const] : []),
      ...(e.type === 'deck' ? [{ action: 'layflat', label: 'Lay pages flat' } as const] : []),
      { action: 'remove', label: 'Remove' },
    ]
  }
  if (target.kind === 'item') {
    return [
      { action: 'explain', label: 'Explain this' },
      { action: 'breakdown', label: 'Break down in 3D' },
      ...(target.item.kind === 'text' ? [{ action: 'edit', label: 'Edit text' } as const] : []),
      { action: 'delete', label: 'Delete' },
    ]
  }
  return [
    { action: 'explainView', label: 'Explain what I see' },
    { action: 'fitAll', label: 'See everything' },
    { action: 'newSpace', label: 'New space' },
    { action: 'openFile', label: 'Open a file' },
  ]
}

// Opens at the pointer, moved left and up as far as needed to stay inside.
export function menuPlace(cx: number, cy: number, rows: number, canvasW: number, canvasH: number): { x: number; y: number } {
  const h = rows * MENU_ROW + 2 * MENU_PAD
  const x = Math.max(MARGIN, Math.min(cx, canvasW - MENU_WIDTH - MARGIN))
  const y = Math.max(MARGIN, Math.min(cy, canvasH - h - MARGIN))
  return { x, y }
}
