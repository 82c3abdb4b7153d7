// Which view draws an embed, and the parts of an embed that the views read.

import { isObject } from '../../shared/scene/sceneValues'
import type { EmbedItem } from './items'

export type EmbedView = 'scene' | 'episode' | 'model' | 'deck' | 'card' | 'waiting'

export const partCount = (e: EmbedItem): number => (isObject(e.model) && Array.isArray(e.model.parts) ? e.model.parts.length : 0)

const hasGlb = (e: EmbedItem) => isObject(e.model) && typeof e.model.glb === 'string'

// A model embed waits with its title until its first part or its file
// arrives; a scene or an episode without a scene object has nothing to play.
export function embedView(e: EmbedItem): EmbedView {
  switch (e.type) {
    case 'scene':
      return isObject(e.scene) ? 'scene' : 'waiting'
    case 'episode':
      return isObject(e.scene) ? 'episode' : 'waiting'
    case 'model':
      return partCount(e) > 0 || hasGlb(e) ? 'model' : 'waiting'
    default:
      return e.type
  }
}

export function cardPart(e: EmbedItem, key: 'body' | 'example'): string {
  const v = isObject(e.card) ? e.card[key] : undefined
  return typeof v === 'string' ? v : ''
}

export function cardVisual(e: EmbedItem): Record<string, unknown> | null {
  const v = isObject(e.card) ? e.card.visual : undefined
  return isObject(v) ? v : null
}
