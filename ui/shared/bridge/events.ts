// The events on the "qev" channel, as the program builds them (one emitter
// each in src/core/emitters.cpp) and as the pages send each other. Both sides
// are checked against events.json, so a new event is added in all three.
import type { Json } from './bridge'

export type JsonObject = { [key: string]: Json }

export interface EventBox {
  x: number
  y: number
  w: number
  h: number
}

// Where a screenshot's pixels lie on the desktop; null parts were not finite.
export interface ShotMap {
  ox: number | null
  oy: number | null
  scale: number | null
}

export type AgentEvent =
  | { type: 'agent'; state: 'start'; goal: string }
  // action: the first action's "type" as the model gave it, null without one.
  | { type: 'agent'; state: 'step'; n: number; say: string; action: Json }
  | { type: 'agent'; state: 'done' | 'ask' | 'stopped'; say: string }
  | { type: 'agent'; state: 'end' }

export type SceneEvent =
  | { type: 'scene'; scene: JsonObject; canvas: string; map: ShotMap | null; topic: Json }
  | { type: 'scene'; canvas: 'model'; scene: JsonObject; topic: Json }
  // Takes any scene away.
  | { type: 'scene'; scene: null }

export type ProgramEvent =
  | { type: 'mood'; mood: string }
  | { type: 'status'; text: string }
  | { type: 'done'; text: string }
  | { type: 'error'; text: string }
  | { type: 'note'; text: string }
  // A new question's events follow.
  | { type: 'turn' }
  | { type: 'say_delta'; text: string }
  | { type: 'say_done'; text: string }
  | { type: 'sources'; sources: Json }
  | { type: 'topic'; topic: string }
  | { type: 'lesson'; topic: string }
  | { type: 'code'; file: string; lang: string; content: string; warn: string | null }
  | { type: 'brain'; style: string; pace: number | null; warmth: number | null }
  | { type: 'point'; rect: null }
  | { type: 'point'; rect: EventBox; how: string; label: string }
  | { type: 'step'; index: number; total: number; say: string; kind: string }
  | { type: 'guide_away'; app: string }
  | { type: 'guide_back' }
  | { type: 'guide_end' }
  | AgentEvent
  // whole: the question uncut, when text had to be cut
  | { type: 'confirm'; text: string; id: string; whole?: string }
  | SceneEvent
  | { type: 'board_card'; card: Json }
  | { type: 'model_delta'; req: string; text: string }
  | { type: 'model_failed'; req: string; text: string }
  // A chapter of the episode being played, written after it started.
  | { type: 'episode_chapter'; index: number; chapter: Json; total: number }
  // The hand page sends it too, with source 'hand'.
  | { type: 'ptt'; down: boolean; source?: 'hand' }
  | { type: 'dictate'; down: boolean }
  | { type: 'hotkeys'; taken: string[] }
  | { type: 'target'; title: string | null }
  | { type: 'focus' }
  | { type: 'pen'; on: boolean }
  | { type: 'handmouse'; on: boolean }
  // To the whiteboard alone: a hand gesture at cx, cy (its CSS pixels, null
  // when unknown), or a circle whose box is x0, y0, x1, y1 in those pixels.
  | { type: 'hand'; ev: Json; cx: number | null; cy: number | null }
  | { type: 'hand'; ev: { type: 'circle' }; box: (number | null)[] }
  // The circled area in physical screen pixels; the overlay flashes it.
  | { type: 'handcircle'; rect: EventBox }
  // To the panel alone: a question about the circled area.
  | { type: 'handask'; text: string }
  | { type: 'laser'; x: number; y: number }
  // To the whiteboard alone: put the board on disk now, then call studio_saved.
  | { type: 'studio_save' }
  // total is null when the download declares no size; pct -1 when unknown.
  | { type: 'update_progress'; stage: 'download'; got: number; total: number | null; pct: number }
  | { type: 'update_progress'; stage: 'install'; pct: 100 }

// Sent by one page to the others; the program passes them on unread.
export type PagesEvent =
  | { type: 'mouth'; v: number; shape: string }
  | { type: 'handconfirm'; ok: boolean }
  | { type: 'handstop' }
  // The hand window hands over to the phone remote.
  | { type: 'remote_switch' }
  // A window's voice started or stopped (who: "panel", "board", ...).
  | { type: 'voice'; who: string; speaking: boolean }

export type PageEvent = ProgramEvent | PagesEvent
export type PageEventType = PageEvent['type']
export type EventOf<K extends PageEventType> = Extract<PageEvent, { type: K }>
// A page's handlers, one per event it acts on; ctx is what they act on.
export type EventHandlers<C = void> = { [K in PageEventType]?: (e: EventOf<K>, ctx: C) => void }

// Every type once; the compiler holds these to the unions above.
export const PROGRAM_EVENT_TYPES = Object.keys({
  agent: 1, board_card: 1, brain: 1, code: 1, confirm: 1, dictate: 1, done: 1, episode_chapter: 1, error: 1, focus: 1,
  guide_away: 1, guide_back: 1, guide_end: 1, hand: 1, handask: 1, handcircle: 1, handmouse: 1, hotkeys: 1,
  laser: 1, lesson: 1, model_delta: 1, model_failed: 1, mood: 1, note: 1, pen: 1, point: 1, ptt: 1,
  say_delta: 1, say_done: 1, scene: 1, sources: 1, status: 1,
  step: 1, studio_save: 1, target: 1, topic: 1, turn: 1, update_progress: 1,
} satisfies Record<ProgramEvent['type'], 1>)
export const PAGES_EVENT_TYPES = Object.keys({
  handconfirm: 1, handstop: 1, mouth: 1, remote_switch: 1, voice: 1,
} satisfies Record<PagesEvent['type'], 1>)

// What came on the channel, if it is an event at all: its fields are as the
// sender wrote them, so handlers still read them with care.
export function readEvent(payload: unknown): PageEvent | null {
  if (!payload || typeof payload !== 'object' || Array.isArray(payload)) return null
  return typeof (payload as { type?: unknown }).type === 'string' ? (payload as PageEvent) : null
}

export function dispatchEvent<C>(handlers: EventHandlers<C>, e: PageEvent, ...ctx: C extends void ? [] : [C]): void {
  if (!Object.hasOwn(handlers, e.type)) return
  const handler = handlers[e.type] as ((e: PageEvent, ctx: C) => void) | undefined
  handler?.(e, ctx[0] as C)
}
