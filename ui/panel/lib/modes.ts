import type { Mode } from './classify'

export interface ModeInfo {
  key: Mode
  label: string
  icon: string
  prefix: string
  hint: string
}

export const MODES: ModeInfo[] = [
  {
    key: 'auto',
    label: 'Auto',
    icon: 'sparkle',
    prefix: '',
    hint: 'Ask anything: I pick the best way (explain, draw, research, do it, code, or make a file)',
  },
  { key: 'teach', label: 'Ask', icon: 'chat', prefix: '', hint: 'Ask about anything on your screen' },
  { key: 'draw', label: 'Draw', icon: 'pen', prefix: 'Draw and explain: ', hint: 'What should I draw, model or break down in 3D?' },
  {
    key: 'think',
    label: 'Think',
    icon: 'brain',
    prefix: 'Think it through with me: ',
    hint: 'A problem or decision to work through together',
  },
  { key: 'research', label: 'Research', icon: 'search', prefix: 'Research: ', hint: 'What should I look up on the web?' },
  { key: 'code', label: 'Code', icon: 'code', prefix: 'Code: ', hint: 'Ask about code, or describe a small program' },
  { key: 'do', label: 'Do it', icon: 'cursor', prefix: 'Do it for me: ', hint: 'What should I do for you?' },
]

export function modeInfo(key: Mode): ModeInfo {
  return MODES.find((m) => m.key === key) ?? MODES[1]
}
