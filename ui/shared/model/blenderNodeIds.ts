// The node names of a model built in Blender, as its build script writes
// them: each part's id keeps only letters, digits, '_' and '-' (at most 40),
// a part without one is "part" + its index, and a name already taken gets the
// first free "-2", "-3", ... Elements that are not objects build nothing
// (null). Labels and explode offsets are matched to nodes by these names.

export const MAX_BLENDER_PARTS = 80
const MAX_ID = 40

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function baseId(raw: unknown, index: number): string {
  const kept = typeof raw === 'string' ? raw.replace(/[^A-Za-z0-9_-]/g, '').slice(0, MAX_ID) : ''
  return kept || `part${index}`
}

export function blenderNodeIds(parts: unknown): (string | null)[] {
  if (!Array.isArray(parts)) return []
  const taken = new Set<string>()
  return parts.slice(0, MAX_BLENDER_PARTS).map((part, index) => {
    if (!isObject(part)) return null
    const base = baseId(part.id, index)
    let name = base
    for (let n = 2; taken.has(name); n++) {
      const suffix = `-${n}`
      name = base.slice(0, MAX_ID - suffix.length) + suffix
    }
    taken.add(name)
    return name
  })
}
