import { readEvent, type PageEvent } from './events'

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json }
export type Payload = Record<string, unknown>
type Handler = (payload: unknown) => void

// Calls, replies and events cross as values: the host encodes each message
// to JSON once on its way and decodes it once on arrival.
export interface MentovoHost {
  invoke(name: string, args: Payload): Promise<unknown>
  on(handler: (event: string, payload: unknown) => void): void
  emit(event: string, payload: unknown): void
  window(op: 'maximize' | 'unmaximize' | 'isMaximized' | 'hide'): Promise<unknown>
}

declare global {
  interface Window {
    __mentovo?: MentovoHost
  }
}

const listeners = new Map<string, Set<Handler>>()

function dispatch(event: string, payload: unknown): void {
  for (const handler of [...(listeners.get(event) ?? [])]) {
    try {
      handler(payload)
    } catch (err) {
      console.error(err)
    }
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
    emit: (event, payload) => queueMicrotask(() => dispatch(event, payload)),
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

// A host that throws or rejects fails the call with a plain string.
function hostCall(call: (h: MentovoHost) => Promise<unknown>): Promise<unknown> {
  try {
    return Promise.resolve(call(connectedHost())).catch((reason) => Promise.reject(messageOf(reason)))
  } catch (err) {
    return Promise.reject(messageOf(err))
  }
}

export function invokeCommand<T = unknown>(name: string, args: Payload = {}): Promise<T> {
  return hostCall((h) => h.invoke(name, args ?? {})).then((value) => (value === undefined ? null : value) as T)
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
    connectedHost().emit('qev', e)
  } catch {
    return
  }
}

function windowOp(op: 'maximize' | 'unmaximize' | 'isMaximized' | 'hide'): Promise<unknown> {
  return hostCall((h) => h.window(op))
}

export const currentWindow = {
  maximize: () => windowOp('maximize'),
  unmaximize: () => windowOp('unmaximize'),
  isMaximized: () => windowOp('isMaximized').then((v) => v === true),
  hide: () => windowOp('hide'),
}
