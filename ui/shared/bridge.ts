import { readEvent, type PageEvent } from './events'

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json }
export type Payload = Record<string, unknown>
type Handler = (payload: unknown) => void

export interface MentovoHost {
  invoke(name: string, argsJson: string): Promise<string>
  on(handler: (event: string, payload: unknown) => void): void
  emit(event: string, payloadJson: string): void
  window(op: 'maximize' | 'unmaximize' | 'isMaximized' | 'hide'): Promise<string>
}

declare global {
  interface Window {
    __mentovo?: MentovoHost
  }
}

const listeners = new Map<string, Set<Handler>>()

function dispatch(event: string, payload: unknown): void {
  const value = typeof payload === 'string' ? parseOrKeep(payload) : payload
  for (const handler of [...(listeners.get(event) ?? [])]) {
    try {
      handler(value)
    } catch (err) {
      console.error(err)
    }
  }
}

function parseOrKeep(text: string): unknown {
  try {
    return JSON.parse(text)
  } catch {
    return text
  }
}

function messageOf(reason: unknown): string {
  if (typeof reason === 'string') return reason
  if (reason instanceof Error) return reason.message
  if (reason && typeof reason === 'object' && 'message' in reason) return String((reason as { message: unknown }).message)
  return String(reason)
}

function standInHost(): MentovoHost {
  return {
    invoke: () => Promise.reject('Mentovo is not connected.'),
    on: () => {},
    emit: (event, payloadJson) => queueMicrotask(() => dispatch(event, payloadJson)),
    window: () => Promise.reject('Mentovo is not connected.'),
  }
}

let host: MentovoHost | null = null

function connectedHost(): MentovoHost {
  if (host) return host
  host = typeof window !== 'undefined' && window.__mentovo ? window.__mentovo : standInHost()
  host.on(dispatch)
  return host
}

export function invokeCommand<T = unknown>(name: string, args: Payload = {}): Promise<T> {
  let reply: Promise<string>
  try {
    reply = connectedHost().invoke(name, JSON.stringify(args ?? {}))
  } catch (err) {
    return Promise.reject(messageOf(err))
  }
  return Promise.resolve(reply).then(
    (text) => (typeof text === 'string' ? (text === '' ? null : JSON.parse(text)) : text) as T,
    (reason) => Promise.reject(messageOf(reason)),
  )
}

export function listen(event: string, handler: Handler): () => void {
  connectedHost()
  let set = listeners.get(event)
  if (!set) listeners.set(event, (set = new Set()))
  set.add(handler)
  return () => set.delete(handler)
}

// Only events reach the handler: payloads that are not an object with a type are dropped.
export function onQev(handler: (e: PageEvent) => void): () => void {
  return listen('qev', (payload) => {
    const e = readEvent(payload)
    if (e) handler(e)
  })
}

export function onCursor(handler: (point: unknown) => void): () => void {
  return listen('cursor', handler)
}

export function emitQev(e: PageEvent): void {
  try {
    connectedHost().emit('qev', JSON.stringify(e))
  } catch {
    return
  }
}

function windowOp(op: 'maximize' | 'unmaximize' | 'isMaximized' | 'hide'): Promise<unknown> {
  try {
    return Promise.resolve(connectedHost().window(op)).then(
      (text) => (typeof text === 'string' && text !== '' ? JSON.parse(text) : text),
      (reason) => Promise.reject(messageOf(reason)),
    )
  } catch (err) {
    return Promise.reject(messageOf(err))
  }
}

export const currentWindow = {
  maximize: () => windowOp('maximize'),
  unmaximize: () => windowOp('unmaximize'),
  isMaximized: () => windowOp('isMaximized').then((v) => v === true),
  hide: () => windowOp('hide'),
}
