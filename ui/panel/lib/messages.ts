import type { Mode } from './classify'

export interface Source {
  url: string
  title: string
}

export interface FileChip {
  name: string
  thumb?: string
  kind: string
  video?: boolean
}

export type ChatMessage =
  | { id: number; role: 'user'; text: string; mode: Mode; files: FileChip[] }
  | {
      id: number
      role: 'qev'
      text: string
      live: boolean
      sources: Source[]
      topic: string
      drew: string
      offerDo: string
      rated: number
    }
  | { id: number; role: 'step'; text: string; n: number; total: number; offerDo: string }
  | { id: number; role: 'note'; text: string }
  | { id: number; role: 'error'; text: string }
  | { id: number; role: 'code'; file: string; lang: string; text: string; warn: string; out: string; failed: boolean; running: boolean }
  | { id: number; role: 'daily'; text: string; items: string[]; ask: string; why: string }
  | { id: number; role: 'agent'; goal: string; steps: string[]; state: 'run' | 'done' | 'ask' | 'stopped'; final: string }
  | { id: number; role: 'confirm'; text: string; whole: string; answered: boolean | null; cid: string }

export type QevMessage = Extract<ChatMessage, { role: 'qev' }>
export type StepMessage = Extract<ChatMessage, { role: 'step' }>
export type AgentMessage = Extract<ChatMessage, { role: 'agent' }>
export type ConfirmMessage = Extract<ChatMessage, { role: 'confirm' }>

export const MAX_MESSAGES = 80

let lastId = 0
export function nextMessageId(): number {
  lastId += 1
  return lastId
}

export function qevMessage(text: string, live = false): QevMessage {
  return { id: nextMessageId(), role: 'qev', text, live, sources: [], topic: '', drew: '', offerDo: '', rated: 0 }
}
