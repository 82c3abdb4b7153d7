// The Blender road: a design asked of the server, built by the program's
// Blender, and shown as a model embed. The names Blender gives the parts
// are the recipe's ids made safe and unique the way the build script does.

import { isObject } from '../../shared/sceneValues'

export function blenderPartName(id: string, taken: Set<string>): string {
  const safe = id.replace(/[^A-Za-z0-9_-]/g, '') || 'part'
  let name = safe
  for (let n = 1; taken.has(name); n++) name = `${safe}.${String(n).padStart(3, '0')}`
  taken.add(name)
  return name
}

// The model of a built recipe, or null when the reply holds no model.
export function blenderModel(recipe: unknown, built: unknown): Record<string, unknown> | null {
  if (!isObject(built) || typeof built.glb !== 'string' || !built.glb) return null
  const parts = isObject(recipe) && Array.isArray(recipe.parts) ? recipe.parts.filter(isObject) : []
  const taken = new Set<string>()
  return {
    glb: `data:model/gltf-binary;base64,${built.glb}`,
    parts: parts.map((p) => ({
      id: blenderPartName(String(p.id ?? ''), taken),
      label: typeof p.label === 'string' ? p.label : '',
      info: typeof p.info === 'string' ? p.info : '',
      explode: Array.isArray(p.explode) ? p.explode.map((v) => (typeof v === 'number' ? v * 0.01 : 0)) : [0, 0, 0],
    })),
    steps: isObject(recipe) && Array.isArray(recipe.steps) ? recipe.steps : [],
  }
}

export function recipeOf(reply: unknown): Record<string, unknown> | null {
  const recipe = isObject(reply) ? reply.recipe : null
  return isObject(recipe) && Array.isArray(recipe.parts) && recipe.parts.length ? recipe : null
}
