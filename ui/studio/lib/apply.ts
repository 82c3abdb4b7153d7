// What each event from the program puts on the studio board.

import { dispatchEvent, type EventHandlers, type PageEvent } from '../../shared/bridge/events'
import { cleanPartModel, parsePartialModel } from '../../shared/model/partModel'
import { isObject } from '../../shared/scene/sceneValues'
import { cutChars } from '../../shared/bridge/text'
import { type Box, type EmbedItem, EMBED_SIZES, type EmbedType, type Item, type Point, type TextItem, newId, shapeToItem } from './items'

export const BOARD_STEPS = 16
export const MODEL_UNFINISHED = 'The 3D model could not be finished.'
export const MODEL_FAILED = 'The 3D model could not be built.'

export interface ApplyHost {
  items(): Item[]
  // One change; the items replace the board's.
  change(items: Item[]): void
  // Adds an embed, freezing the oldest live ones beyond three.
  addEmbed(embed: EmbedItem): void
  freeSpace(w: number, h: number): Point
  now(): number
  say(text: string, delayMs: number): void
  notice(text: string): void
  fly(area: Box): void
  modelTexts: Record<string, string>
  episodeId: string | null
  // A finished model the assistant drew, by its embed's id.
  modelDone?(id: string): void
}

const text = (v: unknown) => (typeof v === 'string' ? v : '')
const partsOf = (model: unknown): unknown[] => (isObject(model) && Array.isArray(model.parts) ? model.parts : [])

export function stepDelay(say: string): number {
  const words = say.split(/\s+/).filter(Boolean).length
  return Math.max(1800, 330 * words + 600)
}

// A board scene's steps as board items, appearing step by step in free space.
export function drawBoardScene(scene: Record<string, unknown>, host: ApplyHost): void {
  const steps = (Array.isArray(scene.steps) ? scene.steps : []).filter(isObject).slice(0, BOARD_STEPS)
  const [ax, ay] = host.freeSpace(1000, 680)
  const start = host.now()
  const added: Item[] = []
  const title = cutChars(text(scene.title), 80)
  if (title)
    added.push({
      id: newId(),
      kind: 'text',
      x: ax,
      y: ay,
      text: title,
      size: 30,
      color: '#EEF1FA',
      bold: true,
      ai: true,
      born: start,
    } satisfies TextItem)
  let delay = 0
  for (const step of steps) {
    const shapes = Array.isArray(step.shapes) ? step.shapes.filter(isObject) : []
    shapes.forEach((sh, i) => {
      const it = shapeToItem(sh as never, ax, ay + 60, 1)
      if (!it) return
      if (it.kind === 'text') it.size = Math.max(18, it.size)
      if (it.kind === 'shape' && it.fs) it.fs = Math.max(17, it.fs)
      added.push({ ...it, born: start + delay + 160 * i })
    })
    const say = cutChars(text(step.say), 400)
    if (say) host.say(say, delay)
    delay += stepDelay(say)
  }
  host.change([...host.items(), ...added])
  host.fly({ x: ax, y: ay, w: 1000, h: 680 })
}

function newEmbed(type: EmbedType, title: string, host: ApplyHost, extra: Partial<EmbedItem>): EmbedItem {
  const [w, h] = EMBED_SIZES[type]
  const [x, y] = host.freeSpace(w, h)
  return { id: newId(), kind: 'embed', type, x, y, w, h, title, ai: true, born: host.now(), ...extra }
}

function replaceItem(host: ApplyHost, id: string, make: (e: EmbedItem) => EmbedItem | null): void {
  const items = host.items()
  const at = items.findIndex((i) => i.id === id)
  if (at < 0 || items[at].kind !== 'embed') return
  const next = make(items[at] as EmbedItem)
  host.change(next ? items.map((it, i) => (i === at ? next : it)) : items.filter((_, i) => i !== at))
}

const modelEmbed = (host: ApplyHost, req: string) =>
  host.items().find((i): i is EmbedItem => i.kind === 'embed' && i.type === 'model' && i.req === req)

const HANDLERS: EventHandlers<ApplyHost> = {
  scene(e, host) {
    if (!isObject(e.scene)) return
    const scene = e.scene as Record<string, unknown>
    const canvas = 'canvas' in e && typeof e.canvas === 'string' ? e.canvas : 'board'
    if (canvas === 'board') return drawBoardScene(scene, host)
    if (canvas === '3d' || canvas === 'overlay3d') {
      return host.addEmbed(newEmbed('scene', cutChars(text(scene.title), 80) || '3D', host, { scene: { ...scene, canvas: '3d' } }))
    }
    if (canvas === 'episode') {
      const embed = newEmbed('episode', text(scene.title) || 'Episode', host, { scene })
      host.episodeId = embed.id
      return host.addEmbed(embed)
    }
    if (canvas === 'model') {
      const req = text(scene.req)
      const final = scene.final === true || !req
      const existing = req ? modelEmbed(host, req) : undefined
      if (existing && final) {
        const model = cleanPartModel(scene.model) ?? existing.model
        replaceItem(host, existing.id, (old) => ({ ...old, model, title: text(scene.title) || old.title, streaming: false }))
        return host.modelDone?.(existing.id)
      }
      if (!existing) {
        const model = cleanPartModel(scene.model)
        const embed = newEmbed('model', text(scene.title) || 'Breakdown', host, { model, req: req || undefined, streaming: !final })
        host.addEmbed(embed)
        if (final) host.modelDone?.(embed.id)
      }
    }
  },
  model_delta(e, host) {
    if (typeof e.req !== 'string' || !e.req) return
    host.modelTexts[e.req] = (host.modelTexts[e.req] ?? '') + text(e.text)
    const embed = modelEmbed(host, e.req)
    if (!embed) return
    const parsed = parsePartialModel(host.modelTexts[e.req])
    if (parsed.parts.length <= partsOf(embed.model).length) return
    replaceItem(host, embed.id, (old) => ({ ...old, title: parsed.title || old.title, model: { parts: parsed.parts, steps: [] } }))
  },
  model_failed(e, host) {
    if (typeof e.req !== 'string') return
    const embed = modelEmbed(host, e.req)
    if (!embed) return
    if (partsOf(embed.model).length) {
      replaceItem(host, embed.id, (old) => ({ ...old, streaming: false, failed: text(e.text) || MODEL_UNFINISHED }))
    } else {
      replaceItem(host, embed.id, () => null)
      host.notice(text(e.text) || MODEL_FAILED)
    }
  },
  episode_chapter(e, host) {
    const index = e.index
    if (!host.episodeId || !Number.isInteger(index) || index < 0 || index > 15) return
    replaceItem(host, host.episodeId, (old) => {
      const scene = isObject(old.scene) ? old.scene : {}
      const chapters = Array.isArray(scene.chapters) ? [...scene.chapters] : []
      chapters[index] = e.chapter
      return { ...old, scene: { ...scene, chapters } }
    })
  },
  board_card(e, host) {
    const card = isObject(e.card) ? e.card : {}
    host.addEmbed(newEmbed('card', cutChars(text(card.title), 80) || 'Card', host, { card }))
  },
}

export function applyEvent(e: PageEvent, host: ApplyHost): void {
  dispatchEvent(HANDLERS, e, host)
}

// The board as loaded: nothing streams, every embed has played, and only
// the last two embeds that are not cards stay live.
export function settleLoaded(items: Item[]): Item[] {
  const live = items.filter((i) => i.kind === 'embed' && i.type !== 'card').map((i) => i.id)
  const keep = new Set(live.slice(-2))
  return items.map((it) =>
    it.kind === 'embed' && it.type !== 'card' ? { ...it, streaming: false, played: true, frozen: !keep.has(it.id) } : it,
  )
}

// A new or woken embed stays live with at most two others; the oldest freeze.
export function keepThreeLive(items: Item[], liveId: string): Item[] {
  const others = items.filter((i): i is EmbedItem => i.kind === 'embed' && i.type !== 'card' && !i.frozen && i.id !== liveId)
  const freeze = new Set(others.slice(0, Math.max(0, others.length - 2)).map((i) => i.id))
  return items.map((it) => {
    if (it.kind !== 'embed') return it
    if (it.id === liveId) return it.frozen ? { ...it, frozen: false } : it
    return freeze.has(it.id) ? { ...it, frozen: true } : it
  })
}
