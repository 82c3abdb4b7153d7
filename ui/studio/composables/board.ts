// The state every part of the whiteboard shares: the board's items and view,
// the tool bar's choices, the open boards, and the notices shown over the board.

import { computed, reactive, ref, shallowRef, useTemplateRef } from 'vue'
import { readKey } from '../../shared/bridge/storage'
import { pageSpeech } from '../../shared/voice/speech'
import { type Tabs, autoTitle, readTabs, writeTabs } from '../lib/boards'
import { newHistory } from '../lib/history'
import { type Box, type EmbedItem, type Item, type Point, type View, viewFor, visibleBox } from '../lib/items'
import { BoardStore } from '../lib/store'

export type Tool = 'select' | 'pen' | 'hl' | 'shape' | 'text' | 'eraser' | 'laser'
export type ShapeKind = 'rect' | 'ellipse' | 'arrow' | 'line'
export const TOOLS: { tool: Tool; key: string; label: string }[] = [
  { tool: 'select', key: 'V', label: 'Select' },
  { tool: 'pen', key: 'P', label: 'Pen' },
  { tool: 'hl', key: 'H', label: 'Highlighter' },
  { tool: 'shape', key: 'S', label: 'Shapes' },
  { tool: 'text', key: 'T', label: 'Text' },
  { tool: 'eraser', key: 'E', label: 'Eraser' },
  { tool: 'laser', key: 'L', label: 'Laser' },
]
export const SHAPES: ShapeKind[] = ['rect', 'ellipse', 'arrow', 'line']
export const BLENDER_KEY = 'qev.blender'

export interface Editing {
  id: string | null
  x: number
  y: number
  text: string
  size: number
}

export function useBoardState() {
  const speech = pageSpeech()
  const store = new BoardStore()
  const history = newHistory()
  // The page's template names these elements.
  const canvasEl = useTemplateRef<HTMLCanvasElement>('canvasEl')
  const wrapEl = useTemplateRef<HTMLDivElement>('wrapEl')
  const items = shallowRef<Item[]>([])
  const view = reactive<View>({ x: 0, y: 0, z: 1 })
  const st = reactive({
    tool: 'pen' as Tool,
    shape: 'rect' as ShapeKind,
    color: '#EEF1FA',
    width: 4,
    light: false,
    selected: null as string | null,
    selBox: null as Box | null,
    status: '',
    notice: '',
    caption: '',
    question: '',
    busy: false,
    dragOver: false,
    canvasW: 800,
    canvasH: 600,
    editing: null as Editing | null,
    blenderFound: false,
    blenderOn: readKey(BLENDER_KEY) !== 'off',
  })
  const tabs = ref<Tabs>(readTabs())
  const laser: { p: Point; at: number }[] = []
  // `dirty` asks the next frame to draw; `flyTarget` is the view the board glides to.
  const paint = { dirty: true, flyTarget: null as View | null }
  const timers = new Set<ReturnType<typeof setTimeout>>()
  let noticeTimer: ReturnType<typeof setTimeout> | undefined
  let captionTimer: ReturnType<typeof setTimeout> | undefined

  const embeds = computed(() => items.value.filter((i): i is EmbedItem => i.kind === 'embed'))
  const empty = computed(() => items.value.length === 0)

  function later(fn: () => void, ms: number): void {
    const t = setTimeout(() => {
      timers.delete(t)
      fn()
    }, ms)
    timers.add(t)
  }

  function notice(text: string, ms = 0): void {
    st.notice = text
    clearTimeout(noticeTimer)
    if (ms && text) noticeTimer = setTimeout(() => (st.notice = ''), ms)
  }

  function caption(text: string, ms: number): void {
    st.caption = text
    clearTimeout(captionTimer)
    captionTimer = setTimeout(() => (st.caption = ''), ms)
  }

  const invalidate = () => (paint.dirty = true)
  const toBoard = (cx: number, cy: number): Point => [view.x + cx / view.z, view.y + cy / view.z]
  const visible = () => visibleBox(view, st.canvasW, st.canvasH)
  const fly = (area: Box, min = 0.25) => (paint.flyTarget = viewFor(area, st.canvasW, st.canvasH, min))

  function canvasPoint(e: PointerEvent | MouseEvent | WheelEvent): [number, number] {
    const r = canvasEl.value!.getBoundingClientRect()
    return [e.clientX - r.left, e.clientY - r.top]
  }

  function replace(id: string, make: (it: Item) => Item): void {
    items.value = items.value.map((it) => (it.id === id ? make(it) : it))
    paint.dirty = true
  }

  // An untitled board takes the title of the first thing put on it.
  function retitle(title: string): void {
    const next = autoTitle(tabs.value, tabs.value.cur, title)
    if (next !== tabs.value) {
      tabs.value = next
      writeTabs(next)
    }
  }

  return {
    speech,
    store,
    history,
    canvasEl,
    wrapEl,
    items,
    view,
    st,
    tabs,
    laser,
    paint,
    timers,
    embeds,
    empty,
    later,
    notice,
    caption,
    invalidate,
    toBoard,
    visible,
    fly,
    canvasPoint,
    replace,
    retitle,
  }
}

export type BoardState = ReturnType<typeof useBoardState>

export function moveBy(it: Item, dx: number, dy: number): Item {
  if (it.kind === 'stroke') return { ...it, pts: it.pts.map(([x, y]) => [x + dx, y + dy] as Point) }
  return { ...it, x: it.x + dx, y: it.y + dy } as Item
}

export const contains = (outer: Box, b: Box) =>
  b.x >= outer.x && b.y >= outer.y && b.x + b.w <= outer.x + outer.w && b.y + b.h <= outer.y + outer.h
