// Turns the gestures of the hand-control window into mouse calls and into
// messages for the other windows.
import type { PageEvent } from '../../shared/bridge/events'
import { applyHandMap, type HandMap, type HandScheme } from '../../shared/hands/handSettings'
import { CallQueue } from './callQueue'
import type { GestureEvent } from './gestureEvent'

const MOVE_SPACING_MS = 12
const DRAG_START_MS = 320
const DRAG_START_MOVE = 0.035
const TAP_AFTER_DRAG_MS = 16
const SCROLL_NOTCH = 0.03
const SWIPE_NOTCHES = 5
const ZOOM_SPACING_MS = 140
const ZOOM_MIN_CHANGE = 0.03
export const FLASH_MS = 1100

// What the window shows of the hand's state.
export interface HandView {
  paused: boolean
  ring: number
  flash: string
  keyboardShown: boolean
}

export interface HandControlDeps {
  invoke: (name: string, args: Record<string, unknown>) => Promise<unknown>
  emit: (e: PageEvent) => void
  now?: () => number
}

interface Drag {
  x: number
  y: number
  t: number
  started: boolean
}

const EVENT_FIELDS = ['type', 'x', 'y', 'dir', 'factor', 'amount', 'dist', 'dx', 'dy', 'hold'] as const

// The event as the back end reads it: only the fields it knows.
export function eventForCall(e: GestureEvent): Record<string, unknown> {
  const out: Record<string, unknown> = {}
  for (const k of EVENT_FIELDS) if (e[k] !== undefined) out[k] = e[k]
  return out
}

const SWIPES: Record<string, { act: string; n?: number; flash: string }> = {
  up: { act: 'scroll', n: SWIPE_NOTCHES, flash: 'Scroll down' },
  down: { act: 'scroll', n: -SWIPE_NOTCHES, flash: 'Scroll up' },
  left: { act: 'back', flash: 'Back' },
  right: { act: 'forward', flash: 'Forward' },
}

export class HandControl {
  scheme: HandScheme = 'simple'
  map: HandMap | null = null
  private readonly queue: CallQueue
  private readonly now: () => number
  private drag: Drag | null = null
  private talking = false
  private scrollRest = { x: 0, y: 0 }
  private lastMove = -Infinity
  private lastZoom = -Infinity
  private lastDragEnd = -Infinity
  private flashTimer: ReturnType<typeof setTimeout> | null = null

  constructor(
    readonly view: HandView,
    private readonly deps: HandControlDeps,
  ) {
    this.queue = new CallQueue((args) => deps.invoke('hand_mouse', args))
    this.now = deps.now ?? (() => performance.now())
  }

  drained(): Promise<void> {
    return this.queue.drained()
  }

  flash(text: string): void {
    this.view.flash = text
    if (this.flashTimer) clearTimeout(this.flashTimer)
    this.flashTimer = setTimeout(() => (this.view.flash = ''), FLASH_MS)
  }

  private act(act: string, e: GestureEvent | null, extra: { n?: number; at?: { x: number; y: number }; merge?: boolean } = {}): void {
    const at = extra.at ?? e
    const args: Record<string, unknown> = { act, x: at?.x, y: at?.y, n: extra.n, ev: e ? eventForCall(e) : null }
    for (const k of Object.keys(args)) if (args[k] === undefined) delete args[k]
    this.queue.push(args, extra.merge === true)
  }

  private talk(down: boolean): void {
    this.talking = down
    this.deps.emit({ type: 'ptt', down, source: 'hand' })
  }

  // Lets go of whatever the hand holds: used on pause, restart, close.
  endGesture(): void {
    if (this.drag) this.act(this.drag.started ? 'up' : 'none', { type: 'grabend' })
    this.drag = null
    if (this.talking) this.talk(false)
    this.act('reset', null)
  }

  setPaused(paused: boolean): void {
    this.endGesture()
    this.view.paused = paused
  }

  async toggleKeyboard(): Promise<void> {
    try {
      this.view.keyboardShown = (await this.deps.invoke('keyboard_toggle', {})) === true
      this.flash(this.view.keyboardShown ? 'Keyboard on · hold still on a key to type' : 'Keyboard off')
    } catch (err) {
      this.flash(String(err))
    }
  }

  onEvent(raw: GestureEvent): void {
    const e = this.scheme === 'simple' && this.map ? applyHandMap(raw, this.map) : raw
    if (!e) return
    if (e.type === 'fist' && this.scheme === 'classic') {
      this.setPaused(!this.view.paused)
      this.flash(this.view.paused ? 'Paused · fist again to resume' : 'Hand control on')
      return
    }
    if (this.view.paused) return
    this.handle(e, this.now())
  }

  // A started drag lets go before anything else takes the hand.
  private releaseDrag(now: number): void {
    if (!this.drag?.started) return
    this.act('up', { type: 'grabend' })
    this.lastDragEnd = now
    this.drag = null
  }

  private movedEnough(now: number): boolean {
    if (now - this.lastMove <= MOVE_SPACING_MS) return false
    this.lastMove = now
    return true
  }

  private handle(e: GestureEvent, now: number): void {
    switch (e.type) {
      case 'point':
        this.view.ring = e.hold ?? 0
        if (this.movedEnough(now)) this.act('move', e, { merge: true })
        return
      case 'select':
        this.view.ring = 0
        this.act('click', e)
        return this.flash('Click')
      case 'tap':
        if (now - this.lastDragEnd < TAP_AFTER_DRAG_MS) return
        this.act('click', e)
        return this.flash('Click')
      case 'doubletap':
        if (now - this.lastDragEnd < TAP_AFTER_DRAG_MS) return
        // Its two taps have clicked already.
        this.act('none', e)
        return this.flash('Double click')
      case 'dblclick':
        this.view.ring = 0
        this.act('double', { ...e, type: 'doubletap' })
        return this.flash('Double click')
      case 'rightclick':
        this.act('right', e)
        return this.flash('Right click')
      case 'laser':
        return this.act('laser', e)
      case 'grabstart':
        this.releaseDrag(now)
        this.drag = { x: e.x ?? 0, y: e.y ?? 0, t: now, started: false }
        return this.act('move', e)
      case 'grab':
        return this.grab(e, now)
      case 'grabend':
        if (this.drag?.started) this.lastDragEnd = now
        this.act(this.drag?.started ? 'up' : 'none', e)
        this.drag = null
        return
      case 'scrollstart':
        this.scrollRest = { x: 0, y: 0 }
        this.act('none', e)
        return this.flash('Scroll')
      case 'scroll':
        return this.scroll(e)
      case 'swipe': {
        const s = SWIPES[e.dir ?? '']
        if (!s) return
        this.act(s.act, e, { n: s.n })
        return this.flash(s.flash)
      }
      case 'zoom':
        return this.zoom(e, now)
      case 'pullstart':
        this.releaseDrag(now)
        return this.act('none', e)
      case 'scrollend':
      case 'zoomstart':
      case 'zoomend':
      case 'pull':
      case 'pullend':
        return this.act('none', e)
      case 'talkstart':
        this.talk(true)
        return this.flash('Listening… let go to send')
      case 'talkend':
        if (!this.talking) return
        this.talk(false)
        return this.flash('Sent')
      case 'approve':
      case 'deny':
        this.deps.emit({ type: 'handconfirm', ok: e.type === 'approve' })
        return this.flash(e.type === 'approve' ? 'Yes 👍' : 'No 👎')
      case 'stop':
        this.deps.emit({ type: 'handstop' })
        return this.flash('Stop ✋')
      case 'keyboard':
        void this.toggleKeyboard()
        return
      case 'circle':
        return this.circle(e)
    }
  }

  private grab(e: GestureEvent, now: number): void {
    const d = this.drag
    if (d && !d.started && (now - d.t > DRAG_START_MS || Math.hypot((e.x ?? 0) - d.x, (e.y ?? 0) - d.y) > DRAG_START_MOVE)) {
      d.started = true
      // The press lands where the hand closed, not where it drifted to.
      this.act('down', e, { at: d })
      this.flash('Drag')
      this.lastMove = now
      return
    }
    if (this.movedEnough(now)) this.act('move', e)
  }

  private scroll(e: GestureEvent): void {
    this.scrollRest.x += e.dx ?? 0
    this.scrollRest.y += e.dy ?? 0
    const v = Math.trunc(-this.scrollRest.y / SCROLL_NOTCH)
    const h = Math.trunc(-this.scrollRest.x / SCROLL_NOTCH)
    if (v !== 0) {
      this.scrollRest.y += v * SCROLL_NOTCH
      this.act('scroll', e, { n: v })
    } else if (h !== 0) {
      this.scrollRest.x += h * SCROLL_NOTCH
      this.act('hscroll', e, { n: h })
    } else {
      this.act('none', e)
    }
  }

  private zoom(e: GestureEvent, now: number): void {
    const factor = e.factor ?? 1
    if (now - this.lastZoom <= ZOOM_SPACING_MS || Math.abs(factor - 1) <= ZOOM_MIN_CHANGE) {
      this.act('none', e)
      return
    }
    this.lastZoom = now
    this.act('zoom', e, { n: factor > 1 ? 1 : -1 })
    this.flash(factor > 1 ? 'Zoom in' : 'Zoom out')
  }

  private circle(e: GestureEvent): void {
    this.flash('Circled: asking Mentovo')
    const box = { x0: e.x0, y0: e.y0, x1: e.x1, y1: e.y1 }
    this.deps.invoke('hand_circle', box).catch((err) => this.flash(String(err)))
  }
}
