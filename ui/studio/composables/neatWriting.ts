// Neat writing: strokes are smoothed as they end, and handwriting is read
// and replaced by typed text a moment after the last stroke.

import { reactive } from 'vue'
import { invokeCommand } from '../../shared/bridge/bridge'
import { readJson, writeKey } from '../../shared/bridge/storage'
import { cutChars } from '../../shared/bridge/text'
import { TIDIED_NOTICE, looksLikeWriting, readingFailureShown, readingScale, smoothStroke, tidiedPlacement } from '../lib/ink'
import { type Box, type StrokeItem, type TextItem, itemBox, newId } from '../lib/items'
import { type BoardState, contains } from './board'
import type { Changes } from './changes'

const NEAT_KEY = 'qev.neatink'

function strokesPicture(strokes: StrokeItem[], bounds: Box): string {
  const k = readingScale(bounds)
  const c = document.createElement('canvas')
  c.width = Math.max(32, Math.ceil(bounds.w * k + 32))
  c.height = Math.max(32, Math.ceil(bounds.h * k + 32))
  const ctx = c.getContext('2d')!
  ctx.fillStyle = '#fff'
  ctx.fillRect(0, 0, c.width, c.height)
  ctx.strokeStyle = '#111'
  ctx.lineCap = 'round'
  ctx.lineJoin = 'round'
  for (const s of strokes) {
    ctx.lineWidth = Math.max(2, s.w * k)
    ctx.beginPath()
    s.pts.forEach(([x, y], i) => (i ? ctx.lineTo : ctx.moveTo).call(ctx, 16 + (x - bounds.x) * k, 16 + (y - bounds.y) * k))
    ctx.stroke()
  }
  return c.toDataURL('image/png')
}

export function useNeatWriting(b: BoardState, c: Changes) {
  const { items, history, st } = b
  const neat = reactive({ smooth: true, tidy: true, ...((readJson(NEAT_KEY) as object | null) ?? {}) })
  let tidyTimer: ReturnType<typeof setTimeout> | undefined
  let tidyQueue: string[] = []

  function finishStroke(id: string): void {
    const it = items.value.find((i) => i.id === id) as StrokeItem | undefined
    history.redo = []
    if (!it) return
    if (!it.hl && neat.smooth) b.replace(id, () => ({ ...it, pts: smoothStroke(it.pts, it.w) }))
    c.touched()
    if (!it.hl && neat.tidy) {
      tidyQueue.push(id)
      clearTimeout(tidyTimer)
      tidyTimer = setTimeout(() => {
        const q = tidyQueue
        tidyQueue = []
        void tidy(q)
      }, 1600)
    }
  }

  async function tidy(ids: string[]): Promise<void> {
    const strokes = ids.map((id) => items.value.find((i) => i.id === id)).filter((i): i is StrokeItem => i?.kind === 'stroke' && !i.hl)
    const bounds = looksLikeWriting(strokes)
    if (!bounds) return
    try {
      const reading = await invokeCommand<{ isText?: boolean; text?: string }>('read_handwriting', {
        image: strokesPicture(strokes, bounds),
      })
      const text = typeof reading?.text === 'string' ? reading.text : ''
      if (!reading?.isText || !text) return
      const ids = new Set(strokes.map((s) => s.id))
      if (strokes.some((s) => !items.value.some((i) => i.id === s.id))) return
      const at = tidiedPlacement(bounds, text)
      const typed: TextItem = {
        id: newId(),
        kind: 'text',
        x: at.x,
        y: at.y,
        text: cutChars(text, 400),
        size: at.size,
        color: strokes[0]?.color ?? '#EEF1FA',
        hand: true,
        tidied: true,
      }
      c.change([...items.value.filter((i) => !ids.has(i.id)), typed])
      b.notice(TIDIED_NOTICE, 3500)
    } catch (err) {
      if (readingFailureShown(String(err))) b.notice(String(err))
    }
  }

  function tidySelection(): void {
    const box = st.selBox
    const inside = box ? items.value.filter((i): i is StrokeItem => i.kind === 'stroke' && !i.hl && contains(box, itemBox(i))) : []
    if (!inside.length) return b.notice('Select some handwriting first (drag a box around it with the Select tool).', 4000)
    void tidy(inside.map((s) => s.id))
  }

  function toggleNeat(): void {
    neat.tidy = !neat.tidy
    writeKey(NEAT_KEY, JSON.stringify({ smooth: neat.smooth, tidy: neat.tidy }))
  }

  return { neat, finishStroke, tidySelection, toggleNeat }
}

export type NeatWriting = ReturnType<typeof useNeatWriting>
