// The bodies of the bot faces, as SVG paths in a 40 × 40 box, and where each
// body carries its eyes.
import type { BotShape } from './team'

function polar(points: number, radius: (i: number) => number, cx = 20, cy = 20, turn = -Math.PI / 2): string {
  const out: string[] = []
  for (let i = 0; i < points; i++) {
    const a = turn + (i * 2 * Math.PI) / points
    const r = radius(i)
    out.push(`${(cx + r * Math.cos(a)).toFixed(2)} ${(cy + r * Math.sin(a)).toFixed(2)}`)
  }
  return `M${out.join('L')}Z`
}

export const SHAPE_PATHS: Record<BotShape, string> = {
  blob: 'M20 3C30 3 37 9 36 20C35 31 29 37 19 37C9 37 3 30 4 19C5 9 11 3 20 3Z',
  cloud: 'M11 33C6 33 3 29 3 25C3 21 6 18 10 18C10 11 14 6 20 6C26 6 30 10 31 15C35 15 38 19 38 24C38 29 34 33 30 33Z',
  square: 'M10 5H30Q35 5 35 10V30Q35 35 30 35H10Q5 35 5 30V10Q5 5 10 5Z',
  star: polar(10, (i) => (i % 2 ? 8.5 : 18), 20, 21),
  flower: polar(72, (i) => 14 + 3.5 * Math.cos((i * 2 * Math.PI * 6) / 72)),
  drop: 'M20 3C26 12 34 19 34 26C34 33 28 38 20 38C12 38 6 33 6 26C6 19 14 12 20 3Z',
  tri: 'M20 5Q22 5 23.2 7.2L36 31Q37 34 34 34H6Q3 34 4 31L16.8 7.2Q18 5 20 5Z',
  pill: 'M14 8H26A12 12 0 0 1 26 32H14A12 12 0 0 1 14 8Z',
  hex: polar(6, () => 17, 20, 20, -Math.PI / 2),
}

const EYE_HEIGHT: Partial<Record<BotShape, number>> = { star: 17, drop: 21, tri: 20, flower: 17, cloud: 18 }

export const eyeHeight = (shape: BotShape): number => EYE_HEIGHT[shape] ?? 16
