// The Blender road: a design asked of the server, built by the program's
// Blender, and shown as a model embed. Parts are matched to the built nodes
// by the names the build script gives them.

import { blenderNodeIds } from '../../shared/model/blenderNodeIds'
import { isObject } from '../../shared/scene/sceneValues'

// The model of a built recipe, or null when the reply holds no model.
export function blenderModel(recipe: unknown, built: unknown): Record<string, unknown> | null {
  if (!isObject(built) || typeof built.glb !== 'string' || !built.glb) return null
  const given = isObject(recipe) && Array.isArray(recipe.parts) ? recipe.parts : []
  const ids = blenderNodeIds(given)
  const parts = ids.flatMap((id, i) => {
    const p = given[i]
    if (id === null || !isObject(p)) return []
    return [
      {
        id,
        label: typeof p.label === 'string' ? p.label : '',
        info: typeof p.info === 'string' ? p.info : '',
        explode: Array.isArray(p.explode) ? p.explode.map((v) => (typeof v === 'number' ? v * 0.01 : 0)) : [0, 0, 0],
      },
    ]
  })
  return {
    glb: `data:model/gltf-binary;base64,${built.glb}`,
    parts,
    steps: isObject(recipe) && Array.isArray(recipe.steps) ? recipe.steps : [],
  }
}

export function recipeOf(reply: unknown): Record<string, unknown> | null {
  const recipe = isObject(reply) ? reply.recipe : null
  return isObject(recipe) && Array.isArray(recipe.parts) && recipe.parts.length ? recipe : null
}
