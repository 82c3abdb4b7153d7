// Written by tools/gen_page_events.py from events.json: change that file, then run it.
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

export type MoodEvent = { type: 'mood'; mood: string }

export type StatusEvent = { type: 'status'; text: string }

export type DoneEvent = { type: 'done'; text: string }

export type ErrorEvent = { type: 'error'; text: string }

export type NoteEvent = { type: 'note'; text: string }

// A new question's events follow.
export type TurnEvent = { type: 'turn' }

export type SayDeltaEvent = { type: 'say_delta'; text: string }

export type SayDoneEvent = { type: 'say_done'; text: string }

export type SourcesEvent = { type: 'sources'; sources: Json }

export type TopicEvent = { type: 'topic'; topic: string }

export type LessonEvent = { type: 'lesson'; topic: string }

export type CodeEvent = { type: 'code'; file: string; lang: string; content: string; warn: string | null }

export type BrainEvent = { type: 'brain'; style: string; pace: number | null; warmth: number | null }

export type PointEvent =
  // The pointer is taken away.
  | { type: 'point'; rect: null }
  | { type: 'point'; rect: EventBox; how: string; label: string }

export type StepEvent = { type: 'step'; index: number; total: number; say: string; kind: string }

export type GuideAwayEvent = { type: 'guide_away'; app: string }

export type GuideBackEvent = { type: 'guide_back' }

export type GuideEndEvent = { type: 'guide_end' }

export type AgentEvent =
  | { type: 'agent'; state: 'start'; goal: string }
  // action: the first action's "type" as the model gave it, null without one.
  | { type: 'agent'; state: 'step'; n: number; say: string; action: Json }
  | { type: 'agent'; state: 'done' | 'ask' | 'stopped'; say: string }
  | { type: 'agent'; state: 'end' }

// whole: the question uncut, when text had to be cut.
export type ConfirmEvent = { type: 'confirm'; text: string; id: string; whole?: string }

export type SceneEvent =
  | { type: 'scene'; scene: JsonObject; canvas: string; map: ShotMap | null; topic: Json }
  | { type: 'scene'; canvas: 'model'; scene: JsonObject; topic: Json }
  | { type: 'scene'; canvas: 'episode'; scene: JsonObject; topic: Json }
  // Takes any scene away.
  | { type: 'scene'; scene: null }

export type BoardCardEvent = { type: 'board_card'; card: Json }

export type ModelDeltaEvent = { type: 'model_delta'; req: string; text: string }

export type ModelFailedEvent = { type: 'model_failed'; req: string; text: string }

// A chapter of the episode being played, written after it started.
export type EpisodeChapterEvent = { type: 'episode_chapter'; index: number; chapter: Json; total: number }

// The hand page sends it too, with source 'hand'.
export type PttEvent = { type: 'ptt'; down: boolean; source?: 'hand' }

export type DictateEvent = { type: 'dictate'; down: boolean }

export type HotkeysEvent = { type: 'hotkeys'; taken: string[] }

export type TargetEvent = { type: 'target'; title: string | null }

export type FocusEvent = { type: 'focus' }

export type PenEvent = { type: 'pen'; on: boolean }

export type HandmouseEvent = { type: 'handmouse'; on: boolean }

export type HandEvent =
  // To the whiteboard alone: a hand gesture at cx, cy (its CSS pixels, null when unknown).
  | { type: 'hand'; ev: Json; cx: number | null; cy: number | null }
  // To the whiteboard alone: a circle whose box is x0, y0, x1, y1 in its CSS pixels.
  | { type: 'hand'; ev: { type: 'circle' }; box: (number | null)[] }

// The circled area in physical screen pixels; the overlay flashes it.
export type HandcircleEvent = { type: 'handcircle'; rect: EventBox }

// To the panel alone: a question about the circled area.
export type HandaskEvent = { type: 'handask'; text: string }

export type LaserEvent = { type: 'laser'; x: number; y: number }

// To the whiteboard alone: put the board on disk now, then call studio_saved.
export type StudioSaveEvent = { type: 'studio_save' }

export type UpdateProgressEvent =
  // total is null when the download declares no size; pct -1 when unknown.
  | { type: 'update_progress'; stage: 'download'; got: number; total: number | null; pct: number }
  | { type: 'update_progress'; stage: 'install'; pct: 100 }

export type MouthEvent = { type: 'mouth'; v: number; shape: string }

export type HandconfirmEvent = { type: 'handconfirm'; ok: boolean }

export type HandstopEvent = { type: 'handstop' }

// The hand window hands over to the phone remote.
export type RemoteSwitchEvent = { type: 'remote_switch' }

// A window's voice started or stopped (who: "panel", "board", ...).
export type VoiceEvent = { type: 'voice'; who: string; speaking: boolean }

export type ProgramEvent =
  | MoodEvent
  | StatusEvent
  | DoneEvent
  | ErrorEvent
  | NoteEvent
  | TurnEvent
  | SayDeltaEvent
  | SayDoneEvent
  | SourcesEvent
  | TopicEvent
  | LessonEvent
  | CodeEvent
  | BrainEvent
  | PointEvent
  | StepEvent
  | GuideAwayEvent
  | GuideBackEvent
  | GuideEndEvent
  | AgentEvent
  | ConfirmEvent
  | SceneEvent
  | BoardCardEvent
  | ModelDeltaEvent
  | ModelFailedEvent
  | EpisodeChapterEvent
  | PttEvent
  | DictateEvent
  | HotkeysEvent
  | TargetEvent
  | FocusEvent
  | PenEvent
  | HandmouseEvent
  | HandEvent
  | HandcircleEvent
  | HandaskEvent
  | LaserEvent
  | StudioSaveEvent
  | UpdateProgressEvent

// Sent by one page to the others; the program passes them on unread.
export type PagesEvent =
  | MouthEvent
  | HandconfirmEvent
  | HandstopEvent
  | RemoteSwitchEvent
  | VoiceEvent

export const PROGRAM_EVENT_TYPES = [
  'agent', 'board_card', 'brain', 'code', 'confirm', 'dictate', 'done', 'episode_chapter', 'error', 'focus',
  'guide_away', 'guide_back', 'guide_end', 'hand', 'handask', 'handcircle', 'handmouse', 'hotkeys', 'laser',
  'lesson', 'model_delta', 'model_failed', 'mood', 'note', 'pen', 'point', 'ptt', 'say_delta', 'say_done',
  'scene', 'sources', 'status', 'step', 'studio_save', 'target', 'topic', 'turn', 'update_progress'
] as const satisfies readonly ProgramEvent['type'][]
export const PAGES_EVENT_TYPES = [
  'handconfirm', 'handstop', 'mouth', 'remote_switch', 'voice'
] as const satisfies readonly PagesEvent['type'][]
