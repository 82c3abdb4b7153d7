import type { App } from 'vue'
import { invokeCommand } from './bridge'
import { cutUnits } from './text'

export type Place = 'panel' | 'studio' | 'board' | 'overlay' | 'handmouse'
type Send = (name: string, args: Record<string, unknown>) => Promise<unknown>

const MAX_REPORTS = 10
const MAX_MSG_UNITS = 400

export function lastSegment(file: string): string {
  const clean = file.split(/[?#]/)[0]
  const parts = clean.split('/')
  return parts[parts.length - 1] || clean
}

export function formatWindowError(msg: string, file: string, line: number): string {
  return `${msg} @ ${lastSegment(file)}:${line}`
}

export function formatRejection(reason: unknown): string {
  const text = reason instanceof Error ? reason.message : typeof reason === 'string' ? reason : safeString(reason)
  return `unhandled: ${text}`
}

export function formatVueError(err: unknown, info: string): string {
  const text = err instanceof Error ? err.message : safeString(err)
  return `${text} (${info})`
}

function safeString(value: unknown): string {
  try {
    return typeof value === 'object' ? JSON.stringify(value) : String(value)
  } catch {
    return String(value)
  }
}

// The reporter's own call failing must never feed another report.
export function createReporter(place: Place, send: Send = invokeCommand) {
  let sent = 0
  return function report(msg: string): void {
    if (sent >= MAX_REPORTS) return
    sent += 1
    try {
      send('report_error', { place, msg: cutUnits(msg, MAX_MSG_UNITS) }).catch(() => undefined)
    } catch {
      return
    }
  }
}

export function installErrorReporter(app: App, place: Place): void {
  const report = createReporter(place)
  window.addEventListener('error', (ev) => {
    report(formatWindowError(ev.message || 'error', ev.filename || '', ev.lineno || 0))
  })
  window.addEventListener('unhandledrejection', (ev) => report(formatRejection(ev.reason)))
  app.config.errorHandler = (err, _instance, info) => {
    console.error(err)
    report(formatVueError(err, info))
  }
}
