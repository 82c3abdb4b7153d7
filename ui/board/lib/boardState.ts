// What the board window shows, and how each event from the program changes
// it. Pure, so the page and its tests share one reading of the events.

import { dispatchEvent, type EventHandlers, type PageEvent } from '../../shared/bridge/events'
import { markRaw } from 'vue'
import { PartialModelReader, cleanPartModel } from '../../shared/model/partModel'
import { cleanScene } from '../../shared/scene/scene'
import { type JsonObject, isObject } from '../../shared/scene/sceneValues'

export type BoardScene = JsonObject & { canvas: string }

export interface BoardState {
  scene: BoardScene | null
  card: JsonObject | null
  step: number
  topic: string
  size: string
  docked: boolean
  // Streamed model text per model request, kept for a model shown later;
  // each is read once as it arrives.
  modelTexts: Record<string, PartialModelReader>
  // Counts the scenes shown, so a scene shown again plays again.
  shownSeq: number
}

export const FAILED_MODEL = 'The 3D model could not be built.'
export const EMPTY_TEXT = 'Ask “draw how the internet works” or “show me the heart in 3D”.'

export function initialBoard(): BoardState {
  return { scene: null, card: null, step: 0, topic: '', size: 'm', docked: true, modelTexts: {}, shownSeq: 0 }
}

const modelOf = (scene: JsonObject): JsonObject => (isObject(scene.model) ? scene.model : {})
const partsOf = (scene: JsonObject): unknown[] => (Array.isArray(modelOf(scene).parts) ? (modelOf(scene).parts as unknown[]) : [])

// A model takes the parts its streamed text holds once they outnumber its own.
function mergeParts(st: BoardState, scene: BoardScene): BoardScene {
  const req = scene.req
  if (typeof req !== 'string') return scene
  const parsed = st.modelTexts[req]?.result() ?? { parts: [], title: '' }
  if (parsed.parts.length <= partsOf(scene).length) return scene
  return { ...scene, title: parsed.title || scene.title, model: { parts: parsed.parts, steps: [] } }
}

export function mergeModel(st: BoardState, scene: BoardScene): BoardScene {
  return scene.final === true ? scene : mergeParts(st, scene)
}

function finishModel(st: BoardState, scene: BoardScene): BoardScene {
  if (scene.final === true || typeof scene.req !== 'string') {
    const model = cleanPartModel(scene.model)
    if (model) return { ...scene, model }
    // A finished model that cannot be read shows the parts that arrived.
    return mergeParts(st, scene)
  }
  return mergeModel(st, scene)
}

function show(st: BoardState, scene: BoardScene | null, card: JsonObject | null, topic: string): void {
  st.scene = scene
  st.card = card
  st.topic = topic
  st.step = 0
  st.shownSeq += 1
}

const shownReq = (st: BoardState): unknown => st.scene?.req

const HANDLERS: EventHandlers<BoardState> = {
  scene(e, st) {
    if (!isObject(e.scene)) {
      st.scene = null
      return
    }
    const canvas = 'canvas' in e && typeof e.canvas === 'string' ? e.canvas : 'board'
    if (canvas === 'screen') return
    let scene: BoardScene = { ...e.scene, canvas }
    if (canvas === 'model') scene = finishModel(st, scene)
    const topic = 'topic' in e && typeof e.topic === 'string' ? e.topic : ''
    show(st, scene, null, topic)
  },
  model_failed(e, st) {
    if (!st.scene || typeof e.req !== 'string' || shownReq(st) !== e.req) return
    const text = typeof e.text === 'string' && e.text ? e.text : FAILED_MODEL
    st.scene = { ...mergeModel(st, st.scene), final: true, failed: text }
  },
  model_delta(e, st) {
    if (typeof e.req !== 'string' || !e.req) return
    // The reader stays plain: a reactive copy would be watched at every character.
    const reader = (st.modelTexts[e.req] ??= markRaw(new PartialModelReader()))
    reader.append(typeof e.text === 'string' ? e.text : '')
    if (st.scene && shownReq(st) === e.req) st.scene = mergeModel(st, st.scene)
  },
  episode_chapter(e, st) {
    const scene = st.scene
    if (!scene || scene.canvas !== 'episode' || !('chapter' in e) || e.chapter === undefined) return
    const index = e.index
    if (!Array.isArray(scene.chapters) || !Number.isInteger(index) || index < 0 || index >= 16) return
    const chapters = [...scene.chapters]
    chapters[index] = e.chapter
    st.scene = { ...scene, chapters }
  },
  board_card(e, st) {
    const card = isObject(e.card) ? e.card : null
    const visual = card && isObject(card.visual) ? { ...card.visual, canvas: 'board' } : null
    show(st, visual, card, st.topic)
  },
}

export function applyBoardEvent(st: BoardState, e: PageEvent): void {
  dispatchEvent(HANDLERS, e, st)
}

// The reply of board_ready is the stored event, read as if it had just come.
export function applyStored(st: BoardState, stored: unknown): void {
  if (isObject(stored) && typeof stored.type === 'string') applyBoardEvent(st, stored as PageEvent)
}

export type MainView = 'episode' | 'model' | '3d' | '2d' | 'empty' | 'none'

export function mainView(st: BoardState): MainView {
  const s = st.scene
  if (!s) return st.card ? 'none' : 'empty'
  if (s.canvas === 'episode') return 'episode'
  if (s.canvas === 'model') return 'model'
  if (s.canvas === '3d' || Array.isArray(s.objects)) return '3d'
  return '2d'
}

// What the part-model viewer is handed for a shown model scene.
export function shownModel(st: BoardState): { model: JsonObject; title: string; streaming: boolean; failed: string } | null {
  const s = st.scene
  if (!s || mainView(st) !== 'model') return null
  return {
    model: modelOf(s),
    title: typeof s.title === 'string' ? s.title : '',
    streaming: typeof s.req === 'string' && s.final !== true,
    failed: typeof s.failed === 'string' ? s.failed : '',
  }
}

export function boardTitle(st: BoardState): string {
  const text = (v: unknown) => (typeof v === 'string' ? v : '')
  return text(st.card?.title) || text(st.scene?.title) || 'Whiteboard'
}

// "3/12 The say of step 3": every step counts, also those not drawn.
export function caption(st: BoardState): { count: string; say: string } | null {
  if (!st.scene || st.card) return null
  const view = mainView(st)
  if (view === 'episode' || view === 'model') return null
  const steps = cleanScene(st.scene)?.steps ?? []
  const step = steps[st.step]
  if (!step) return null
  return { count: `${st.step + 1}/${steps.length}`, say: step.say }
}

export function courseButton(st: BoardState): string | null {
  return st.topic && st.scene && st.size !== 's' ? `Take the full course on ${st.topic}` : null
}

export const SIZES = [
  { size: 's', label: 'S', title: 'Small' },
  { size: 'm', label: 'M', title: 'Medium' },
  { size: 'l', label: 'L', title: 'Large' },
] as const

export function dockTitle(docked: boolean): string {
  return docked ? 'Docked to your app. Click to float.' : 'Floating. Click to dock to your app.'
}

// A board_layout reply sets size and docked; anything else leaves them.
export function applyLayout(st: BoardState, reply: unknown): void {
  if (!isObject(reply)) return
  if (typeof reply.size === 'string') st.size = ['s', 'm', 'l'].includes(reply.size) ? reply.size : 'm'
  if (typeof reply.docked === 'boolean') st.docked = reply.docked
}
