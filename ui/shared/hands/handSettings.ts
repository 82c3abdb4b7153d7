// The gesture scheme and the simple scheme's gesture map, shared by the
// hand-control window and the panel's settings through page storage.
import { readKey, writeKey } from '../bridge/storage'

export type HandScheme = 'classic' | 'simple'

export const SCHEME_KEY = 'qev.handscheme'
export const MAP_KEY = 'qev.handmap'
export const SOURCE_KEY = 'qev.handsrc'
export const GUIDE_SEEN_KEY = 'qev.handguide.desktop'

export const HAND_OPTION_LABELS: Record<string, string> = {
  click: 'Left click',
  double: 'Double click',
  right: 'Right click',
  none: 'Nothing',
  answer: 'Answer Yes / No',
  ask: 'Ask about what I circled',
}

// Per configurable gesture: its label and its options, the default first.
export const HAND_MAP_ROWS = [
  { id: 'hold', label: '✋ Hold your hand still (1 s)', options: ['click', 'double', 'right', 'none'] },
  { id: 'peacehold', label: '✌️ Hold a peace sign still (1 s)', options: ['right', 'click', 'double', 'none'] },
  { id: 'pinchtap', label: '🤏 Quick pinch (thumb + index)', options: ['none', 'click', 'double', 'right'] },
  { id: 'thumbs', label: '👍 / 👎 Thumbs up or down', options: ['answer', 'none'] },
  { id: 'circle', label: '☝️ Draw a circle with one finger', options: ['none', 'ask'] },
] as const

export type HandMapId = (typeof HAND_MAP_ROWS)[number]['id']
export type HandMap = Record<HandMapId, string>

export function loadHandScheme(): HandScheme {
  return readKey(SCHEME_KEY) === 'classic' ? 'classic' : 'simple'
}

export function saveHandScheme(scheme: string): void {
  writeKey(SCHEME_KEY, scheme === 'classic' ? 'classic' : 'simple')
}

export function loadHandSource(): 'phone' | 'laptop' {
  return readKey(SOURCE_KEY) === 'phone' ? 'phone' : 'laptop'
}

function validMap(given: unknown): HandMap {
  const src = given && typeof given === 'object' && !Array.isArray(given) ? (given as Record<string, unknown>) : {}
  const map = {} as HandMap
  for (const row of HAND_MAP_ROWS) {
    const v = src[row.id]
    map[row.id] = typeof v === 'string' && (row.options as readonly string[]).includes(v) ? v : row.options[0]
  }
  return map
}

export function loadHandMap(): HandMap {
  let stored: unknown
  try {
    stored = JSON.parse(readKey(MAP_KEY) ?? '{}')
  } catch {
    stored = {}
  }
  return validMap(stored)
}

export function saveHandMap(given: unknown): HandMap {
  const map = validMap(given)
  writeKey(MAP_KEY, JSON.stringify(map))
  return map
}

const CLICK_TYPES: Record<string, string> = { click: 'select', double: 'dblclick', right: 'rightclick' }

// The simple scheme's event as the user mapped it, or null when dropped.
export function applyHandMap<E extends { type: string }>(e: E, map: HandMap): E | null {
  if (e.type === 'hold' || e.type === 'peacehold' || e.type === 'pinchtap') {
    const type = CLICK_TYPES[map[e.type]]
    return type ? { ...e, type } : null
  }
  if (e.type === 'approve' || e.type === 'deny') return map.thumbs === 'answer' ? e : null
  if (e.type === 'circle') return map.circle === 'ask' ? e : null
  return e
}
