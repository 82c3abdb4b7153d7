// The events on the "qev" channel, as the program builds them (one emitter
// each in src/core/emitters.cpp) and as the pages send each other. Their
// fields are declared once, in events.json; events.generated.ts holds the
// types written from it, and a C++ test holds every emitter to it.
import type { PagesEvent, ProgramEvent } from './events.generated'

export * from './events.generated'

export type PageEvent = ProgramEvent | PagesEvent
export type PageEventType = PageEvent['type']
export type EventOf<K extends PageEventType> = Extract<PageEvent, { type: K }>
// A page's handlers, one per event it acts on; ctx is what they act on.
export type EventHandlers<C = void> = { [K in PageEventType]?: (e: EventOf<K>, ctx: C) => void }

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
