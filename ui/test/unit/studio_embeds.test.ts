import { describe, expect, it } from 'vitest'
import { embedView } from '../../studio/lib/embeds'
import type { EmbedItem } from '../../studio/lib/items'

const embed = (type: EmbedItem['type'], extra: Partial<EmbedItem> = {}): EmbedItem => ({ id: 'e1', kind: 'embed', type, x: 0, y: 0, w: 10, h: 10, title: 't', ...extra })
const withParts = { model: { parts: [{ id: 'a' }], steps: [] } }

describe('embeds', () => {
  it.each<[string, EmbedItem, string]>([
    ['a scene', embed('scene', { scene: { objects: [] } }), 'scene'],
    ['a scene that is not an object', embed('scene', { scene: 'x' }), 'waiting'],
    ['an episode', embed('episode', { scene: { chapters: [] } }), 'episode'],
    ['a model with parts', embed('model', withParts), 'model'],
    ['a model file', embed('model', { model: { glb: 'data:model/gltf-binary;base64,AA', parts: [] } }), 'model'],
    ['a model still streaming', embed('model', { streaming: true }), 'waiting'],
    ['a deck', embed('deck'), 'deck'],
    ['a card', embed('card'), 'card'],
  ])('%s is drawn by the %s view', (_, e, view) => {
    expect(embedView(e)).toBe(view)
  })
})
