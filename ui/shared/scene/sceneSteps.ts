// The steps a 2D renderer plays, read from any scene.
import { cleanScene } from './scene'

// A shape as the shared cleaner leaves it: the number keys it holds are
// finite and clamped.
export interface SceneShape {
  t: string
  text: string
  c?: string
  x?: number
  y?: number
  w?: number
  h?: number
  r?: number
  x2?: number
  y2?: number
  size?: number
  pts?: number[][]
}

export interface SceneStep {
  say: string
  shapes: SceneShape[]
}

export const MAX_STEPS = 8
export const MAX_SHAPES = 24

// The steps a 2D renderer plays: the first 8, with at most 24 shapes each.
export function readSteps(scene: unknown): SceneStep[] {
  return (cleanScene(scene)?.steps ?? []).slice(0, MAX_STEPS).map((s) => ({
    say: s.say,
    shapes: (s.shapes ?? []).slice(0, MAX_SHAPES) as SceneShape[],
  }))
}
