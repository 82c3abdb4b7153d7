import type { OverlayState } from './state'

// This WebKit blends each painted area of the transparent page over what it
// showed before, so a drawing that moves or goes leaves a copy behind until
// the page is painted afresh from nothing. That costs a full-screen paint:
// asked for when what is drawn has changed and has come to rest, and at most
// this often while it keeps moving.
export const AFRESH_MOVING_MS = 250

export interface Afresh {
  drawn: string
  dirty: boolean
  askedAt: number
}

export function newAfresh(): Afresh {
  return { drawn: '', dirty: false, askedAt: -Infinity }
}

const box = (b: { x: number; y: number; w: number; h: number } | null): string => (b ? `${b.x},${b.y},${b.w},${b.h}` : '-')

// Where the page's drawings are, in short: equal texts mean nothing moved or went.
export function drawnPlaces(st: OverlayState, buddyShown: boolean): string {
  return [
    buddyShown ? `${Math.round(st.buddy.x)},${Math.round(st.buddy.y)}` : '-',
    box(st.lock),
    st.lock ? st.bubble : '',
    box(st.circle?.box ?? null),
    st.laser.length,
    st.strokes.length,
    st.cursor ? `${st.agent ?? ''}|${st.pen.on}` : '-',
    st.scene?.id ?? '-',
  ].join(';')
}

// True when the page should be painted afresh now.
export function wantAfresh(a: Afresh, drawn: string, now: number, moving: boolean): boolean {
  if (drawn !== a.drawn) a.dirty = true
  a.drawn = drawn
  if (!a.dirty || (moving && now - a.askedAt < AFRESH_MOVING_MS)) return false
  a.dirty = false
  a.askedAt = now
  return true
}
