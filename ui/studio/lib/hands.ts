// Hand gestures on the whiteboard. The hand page's gestures reach the studio
// as "hand" events at a point of this page; each one acts on what lies under
// that point: a 3D model, an embed, an item, or the board itself.

import { clampZoom, type Box, type EmbedItem, type Item, type Point, type View } from './items'

export interface HandGesture {
  type: string
  x?: number
  y?: number
  dx?: number
  dy?: number
  hold?: number
  dir?: string
  factor?: number
  amount?: number
}

// What a model embed's viewer offers to gestures.
export interface ModelControl {
  rotateBy(azimuth: number, polar: number): void
  explode(): number
  setExplode(amount: number): void
  pick(x: number, y: number): void
}

export interface HandHost {
  view: View
  // The canvas's place in the page, in CSS pixels.
  canvas(): { left: number; top: number; width: number; height: number }
  items(): Item[]
  // The embed under a board point, topmost first.
  embedAt(p: Point): EmbedItem | null
  itemAt(p: Point): Item | null
  model(id: string): ModelControl | null
  deck(id: string): { next(): void; prev(): void } | null
  // Moves an item by board units without an undo step; moved() makes the
  // whole gesture one step.
  moveBy(id: string, dx: number, dy: number): void
  moved(before: Item[]): void
  zoomAbout(cx: number, cy: number, z: number): void
  redraw(): void
  select(id: string | null): void
  selectBox(box: Box): void
  explain(): void
  fitAll(): void
  zoomTo(item: Item): void
  editText(item: Item): void
  laser(p: Point): void
  // An element of the page under the point that takes a press (a button),
  // pressed; false when there is none.
  press(clientX: number, clientY: number): boolean
  menu(clientX: number, clientY: number): void
  airDrawing(): boolean
  strokeStart(p: Point): string
  strokeAdd(id: string, p: Point): void
  strokeEnd(id: string): void
  cursor(at: { x: number; y: number; hold: number } | null): void
  stopAll(): void
  later(fn: () => void, ms: number): () => void
}

type Grab = { mode: 'rotate'; model: ModelControl } | { mode: 'move'; id: string; before: Item[]; moved: boolean } | { mode: 'pan' }

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : null)
const ROTATE_X = 7
const ROTATE_Y = 4
const SWIPE_PAN = 0.6
const SCROLL_PAN = 1.6
const CURSOR_MS = 300

export class StudioHands {
  private grab: Grab | null = null
  private last: [number, number] | null = null
  private pull: { model: ModelControl; start: number } | { zoom: number } | null = null
  private air: { id: string; stop: () => void } | null = null
  private cursorStop: (() => void) | null = null

  constructor(private host: HandHost) {}

  // The event's point in page pixels: cx, cy, else x, y as fractions of the page.
  pagePoint(e: { cx?: unknown; cy?: unknown }, ev: HandGesture, page: { w: number; h: number }): [number, number] | null {
    const cx = num(e.cx),
      cy = num(e.cy)
    if (cx !== null && cy !== null) return [cx, cy]
    const x = num(ev.x),
      y = num(ev.y)
    return x !== null && y !== null ? [x * page.w, y * page.h] : null
  }

  private toBoard([px, py]: [number, number]): Point {
    const c = this.host.canvas()
    const v = this.host.view
    return [v.x + (px - c.left) / v.z, v.y + (py - c.top) / v.z]
  }

  private visible(): { w: number; h: number } {
    const c = this.host.canvas()
    return { w: c.width / this.host.view.z, h: c.height / this.host.view.z }
  }

  private pan(dx: number, dy: number): void {
    this.host.view.x += dx
    this.host.view.y += dy
    this.host.redraw()
  }

  // The model embed under the point, or the only live model in view.
  private modelFor(p: Point | null): ModelControl | null {
    const under = p ? this.host.embedAt(p) : null
    if (under) return under.type === 'model' ? this.host.model(under.id) : null
    const v = this.host.view
    const { w, h } = this.visible()
    const inView = this.host
      .items()
      .filter(
        (i): i is EmbedItem =>
          i.kind === 'embed' && i.type === 'model' && i.x < v.x + w && i.x + i.w > v.x && i.y < v.y + h && i.y + i.h > v.y,
      )
    const live = inView.map((e) => this.host.model(e.id)).filter((m): m is ModelControl => m !== null)
    return live.length === 1 ? live[0] : null
  }

  gesture(ev: HandGesture, at: [number, number] | null, box: unknown = null): void {
    const type = typeof ev.type === 'string' ? ev.type : ''
    if (type !== 'point' && this.air) this.endAir()
    const p = at ? this.toBoard(at) : null
    switch (type) {
      case 'grabstart':
        return this.grabStart(p, at)
      case 'grab':
        return this.grabMove(ev, at)
      case 'grabend':
        return this.grabEnd()
      case 'pullstart':
        return this.pullStart(p)
      case 'pull':
        return this.pullMove(ev)
      case 'pullend':
        this.pull = null
        return
      case 'point':
        return this.point(ev, p, at)
      case 'laser':
        if (p) this.host.laser(p)
        return
      case 'tap':
      case 'select':
        return this.tap(p, at)
      case 'swipe':
        return this.swipe(ev, p)
      case 'zoom':
        return this.zoom(ev, at)
      case 'fist':
        return this.host.fitAll()
      case 'rightclick':
        if (at) this.host.menu(at[0], at[1])
        return
      case 'doubletap':
      case 'dblclick':
        return this.doubleTap(p)
      case 'scroll':
        return this.scroll(ev)
      case 'circle':
        return this.circle(box)
    }
  }

  private grabStart(p: Point | null, at: [number, number] | null): void {
    this.last = at
    if (!p) {
      this.grab = { mode: 'pan' }
      return
    }
    const embed = this.host.embedAt(p)
    const model = embed?.type === 'model' && !embed.frozen ? this.host.model(embed.id) : null
    const target = embed ?? this.host.itemAt(p)
    if (model) this.grab = { mode: 'rotate', model }
    else if (target) this.grab = { mode: 'move', id: target.id, before: this.host.items(), moved: false }
    else this.grab = { mode: 'pan' }
  }

  private grabMove(ev: HandGesture, at: [number, number] | null): void {
    const g = this.grab
    if (!g) return
    if (g.mode === 'rotate') {
      g.model.rotateBy((num(ev.dx) ?? 0) * ROTATE_X, (num(ev.dy) ?? 0) * ROTATE_Y)
      return
    }
    if (!at || !this.last) {
      this.last = at
      return
    }
    const z = this.host.view.z
    const [dx, dy] = [(at[0] - this.last[0]) / z, (at[1] - this.last[1]) / z]
    this.last = at
    if (g.mode === 'pan') return this.pan(-dx, -dy)
    g.moved = true
    this.host.moveBy(g.id, dx, dy)
  }

  private grabEnd(): void {
    const g = this.grab
    this.grab = null
    this.last = null
    if (g?.mode === 'move' && g.moved) this.host.moved(g.before)
  }

  private pullStart(p: Point | null): void {
    const model = this.modelFor(p)
    this.pull = model ? { model, start: model.explode() } : { zoom: this.host.view.z }
  }

  private pullMove(ev: HandGesture): void {
    const amount = num(ev.amount)
    if (!this.pull || amount === null) return
    if ('model' in this.pull) {
      this.pull.model.setExplode(Math.min(1.5, Math.max(0, this.pull.start + 3 * amount)))
      return
    }
    const c = this.host.canvas()
    this.host.zoomAbout(c.width / 2, c.height / 2, clampZoom(this.pull.zoom * Math.max(0.05, 1 + 2.2 * amount)))
  }

  private point(ev: HandGesture, p: Point | null, at: [number, number] | null): void {
    if (!p || !at) return
    if (this.host.airDrawing()) {
      if (this.air) {
        this.host.strokeAdd(this.air.id, p)
        this.air.stop()
      } else this.air = { id: this.host.strokeStart(p), stop: () => undefined }
      this.air.stop = this.host.later(() => this.endAir(), CURSOR_MS)
      return
    }
    const c = this.host.canvas()
    this.host.cursor({ x: at[0] - c.left, y: at[1] - c.top, hold: Math.min(1, Math.max(0, num(ev.hold) ?? 0)) })
    this.cursorStop?.()
    this.cursorStop = this.host.later(() => this.host.cursor(null), CURSOR_MS)
  }

  private endAir(): void {
    const air = this.air
    this.air = null
    if (!air) return
    air.stop()
    this.host.strokeEnd(air.id)
  }

  private tap(p: Point | null, at: [number, number] | null): void {
    if (!p || !at) return
    if (this.host.press(at[0], at[1])) return
    const embed = this.host.embedAt(p)
    if (embed) {
      const model = embed.type === 'model' && !embed.frozen ? this.host.model(embed.id) : null
      // The embed's own pixels are board units: it is drawn scaled by the zoom.
      model?.pick(p[0] - embed.x, p[1] - embed.y)
      return this.host.select(embed.id)
    }
    this.host.select(this.host.itemAt(p)?.id ?? null)
  }

  private swipe(ev: HandGesture, p: Point | null): void {
    const dir = ev.dir
    const embed = p ? this.host.embedAt(p) : null
    const deck = embed?.type === 'deck' && (dir === 'left' || dir === 'right') ? this.host.deck(embed.id) : null
    if (deck) return dir === 'left' ? deck.next() : deck.prev()
    const { w, h } = this.visible()
    if (dir === 'left') this.pan(SWIPE_PAN * w, 0)
    else if (dir === 'right') this.pan(-SWIPE_PAN * w, 0)
    else if (dir === 'up') this.pan(0, SWIPE_PAN * h)
    else if (dir === 'down') this.pan(0, -SWIPE_PAN * h)
  }

  private zoom(ev: HandGesture, at: [number, number] | null): void {
    const factor = num(ev.factor)
    if (factor === null || factor <= 0) return
    const c = this.host.canvas()
    const [cx, cy] = at ? [at[0] - c.left, at[1] - c.top] : [c.width / 2, c.height / 2]
    this.host.zoomAbout(cx, cy, clampZoom(this.host.view.z * factor))
  }

  private doubleTap(p: Point | null): void {
    if (!p) return
    const target = this.host.embedAt(p) ?? this.host.itemAt(p)
    if (!target) return
    if (target.kind === 'text') this.host.editText(target)
    else this.host.zoomTo(target)
  }

  // The board follows the hand.
  private scroll(ev: HandGesture): void {
    const { w, h } = this.visible()
    this.pan(-SCROLL_PAN * (num(ev.dx) ?? 0) * w, -SCROLL_PAN * (num(ev.dy) ?? 0) * h)
  }

  private circle(box: unknown): void {
    if (this.host.airDrawing() || !Array.isArray(box) || box.length !== 4) return
    const n = box.map(num)
    if (n.some((v) => v === null)) return
    const [a, b] = [this.toBoard([n[0]!, n[1]!]), this.toBoard([n[2]!, n[3]!])]
    const area = { x: Math.min(a[0], b[0]), y: Math.min(a[1], b[1]), w: Math.abs(b[0] - a[0]), h: Math.abs(b[1] - a[1]) }
    if (area.w < 1 || area.h < 1) return
    this.host.selectBox(area)
    this.host.explain()
  }

  stop(): void {
    this.grab = null
    this.pull = null
    this.endAir()
    this.host.stopAll()
  }
}
