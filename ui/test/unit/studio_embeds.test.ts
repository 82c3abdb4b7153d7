import { describe, expect, it } from 'vitest'
import { embedView } from '../../studio/lib/embeds'
import type { EmbedItem, Item } from '../../studio/lib/items'
import { MENU_ROW, MENU_WIDTH, type MenuTarget, menuEntries, menuPlace } from '../../studio/lib/menu'

const embed = (type: EmbedItem['type'], extra: Partial<EmbedItem> = {}): EmbedItem => ({
  id: 'e1',
  kind: 'embed',
  type,
  x: 0,
  y: 0,
  w: 10,
  h: 10,
  title: 't',
  ...extra,
})
const withParts = { model: { parts: [{ id: 'a' }], steps: [] } }
const text: Item = { id: 't1', kind: 'text', x: 0, y: 0, text: 'hi', size: 20, color: '#fff' }
const stroke: Item = {
  id: 's1',
  kind: 'stroke',
  pts: [
    [0, 0],
    [5, 5],
  ],
  color: '#fff',
  w: 4,
}

describe('the context menu', () => {
  it.each<[string, MenuTarget, boolean, string[]]>([
    ['a model with parts', { kind: 'embed', embed: embed('model', withParts) }, true, ['Zoom here', 'Save 3D file', 'Remove']],
    ['a model with parts, no exporter', { kind: 'embed', embed: embed('model', withParts) }, false, ['Zoom here', 'Remove']],
    ['a model still without parts', { kind: 'embed', embed: embed('model') }, true, ['Zoom here', 'Remove']],
    ['a deck', { kind: 'embed', embed: embed('deck', { slides: ['a'] }) }, true, ['Zoom here', 'Lay pages flat', 'Remove']],
    ['a 3D scene', { kind: 'embed', embed: embed('scene') }, true, ['Zoom here', 'Remove']],
    ['a text', { kind: 'item', item: text }, true, ['Explain this', 'Break down in 3D', 'Edit text', 'Delete']],
    ['a stroke', { kind: 'item', item: stroke }, true, ['Explain this', 'Break down in 3D', 'Delete']],
    ['empty board', { kind: 'board' }, true, ['Explain what I see', 'See everything', 'New space', 'Open a file']],
  ])('on %s offers its entries', (_, target, canSave, labels) => {
    expect(menuEntries(target, canSave).map((m) => m.label)).toEqual(labels)
  })

  it.each([
    ['in the open', 100, 100, { x: 100, y: 100 }],
    ['at the right edge', 790, 100, { x: 800 - MENU_WIDTH - 4, y: 100 }],
    ['at the bottom edge', 100, 598, { x: 100, y: 600 - (4 * MENU_ROW + 12) - 4 }],
    ['past the top-left corner', -20, -5, { x: 4, y: 4 }],
  ])('opened %s it stays inside the canvas', (_, cx, cy, at) => {
    expect(menuPlace(cx, cy, 4, 800, 600)).toEqual(at)
  })
})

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
