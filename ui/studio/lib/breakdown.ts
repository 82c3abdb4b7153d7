// Real things and the user's designs as 3D model embeds: built in Blender
// when it is found and switched on, else by the quick built-in 3D (`model3d`,
// whose parts stream in as "model_delta" events tagged with the embed's id).

import { cleanPartModel } from '../../shared/model/partModel'
import { isObject } from '../../shared/scene/sceneValues'
import { cutChars } from '../../shared/bridge/text'
import { blenderModel, recipeOf } from './blender'
import { type EmbedItem, EMBED_SIZES, type Item, type Point, newId } from './items'

export const AREA_QUESTION = 'What is this? Break it down into its real parts in 3D.'
export const BUILD_INCOMPLETE = 'The model came back incomplete. The parts that arrived are shown.'
export const BUILD_FAILED = "I couldn't build a 3D model of that. Try naming the exact thing, or select just the object."
export const DESIGN_INCOMPLETE = 'The design came back incomplete. The parts that arrived are shown.'
export const DESIGN_FAILED = "I couldn't design that. Try describing it in a few more words."
export const UPGRADED = 'Upgraded to the Blender model.'

export interface ModelHost {
  items(): Item[]
  change(items: Item[]): void
  addEmbed(embed: EmbedItem): void
  freeSpace(w: number, h: number): Point
  status(text: string): void
  notice(text: string, ms?: number): void
  say(text: string): void
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>
  // Blender is found and switched on.
  blender(): boolean
}

const text = (v: unknown) => (typeof v === 'string' ? v : '')
const reason = (err: unknown) => (err instanceof Error ? err.message : String(err))
const partsOf = (e: EmbedItem | undefined) => (isObject(e?.model) && Array.isArray(e.model.parts) ? e.model.parts.length : 0)
const embedOf = (host: ModelHost, id: string) => host.items().find((i): i is EmbedItem => i.id === id && i.kind === 'embed')

function update(host: ModelHost, id: string, make: (e: EmbedItem) => EmbedItem | null): void {
  const items = host.items()
  if (!items.some((i) => i.id === id)) return
  host.change(items.flatMap((i) => (i.id !== id || i.kind !== 'embed' ? [i] : (make(i) ?? []))))
}

function modelEmbed(host: ModelHost, title: string, extra: Partial<EmbedItem>): EmbedItem {
  const [w, h] = EMBED_SIZES.model
  const [x, y] = host.freeSpace(w, h)
  const id = newId()
  const embed: EmbedItem = { id, kind: 'embed', type: 'model', x, y, w, h, title, streaming: true, req: id, ...extra }
  host.addEmbed(embed)
  return embed
}

// A design asked of the server and built by the program's Blender; the
// failure is the text to show.
export async function blenderRoad(
  host: ModelHost,
  name: string,
  create: boolean,
): Promise<{ model: Record<string, unknown>; say: string }> {
  const design = await host.invoke('blender_design', { name, create })
  const recipe = recipeOf(design)
  if (!recipe) throw (isObject(design) && text(design.error)) || 'No design came back.'
  const built = await host.invoke('blender_build', { recipe })
  const model = cleanPartModel(blenderModel(recipe, built))
  if (!model) throw 'The Blender model could not be opened.'
  return { model, say: isObject(design) ? text(design.say) : '' }
}

interface QuickAsk {
  name?: string
  image?: string
  q: string
  create?: boolean
}
interface Texts {
  incomplete: string
  failed: string
}

// The quick built-in 3D; streamed parts already fill the embed while it runs.
async function quickRoad(host: ModelHost, embed: EmbedItem, ask: QuickAsk, texts: Texts): Promise<void> {
  let reply: unknown
  try {
    reply = await host.invoke('model3d', { ...ask, req: embed.req })
  } catch (err) {
    reply = { error: reason(err) }
  }
  const current = embedOf(host, embed.id)
  if (!current) return
  const model = isObject(reply) ? cleanPartModel(reply.model) : undefined
  const said = isObject(reply) ? text(reply.say) : ''
  if (model) {
    const title = current.title === 'Breakdown' && isObject(reply) && text(reply.title) ? cutChars(text(reply.title), 80) : current.title
    update(host, embed.id, (e) => ({ ...e, model, title, streaming: false }))
    if (said) host.say(said)
  } else if (partsOf(current)) {
    update(host, embed.id, (e) => ({ ...e, streaming: false, failed: texts.incomplete }))
  } else {
    update(host, embed.id, () => null)
    host.notice(said || (isObject(reply) && text(reply.error)) || texts.failed)
  }
}

function takeBlenderModel(host: ModelHost, id: string, built: { model: Record<string, unknown>; say: string }): void {
  update(host, id, (e) => ({ ...e, model: built.model, engine: 'blender', streaming: false, failed: undefined }))
  if (built.say) host.say(built.say)
}

// "Break down in 3D": a named thing, or the picture of a board area.
export async function breakdown(host: ModelHost, what: { name?: string; image?: string; q?: string }): Promise<void> {
  const name = (what.name ?? '').trim()
  const embed = modelEmbed(host, name ? cutChars(name, 80) : 'Breakdown', {})
  if (name && host.blender()) {
    host.status(`Building “${cutChars(name, 40)}” in Blender…`)
    try {
      const built = await blenderRoad(host, name, false)
      host.status('')
      if (embedOf(host, embed.id)) takeBlenderModel(host, embed.id, built)
      return
    } catch (err) {
      host.status('')
      host.notice(`Blender couldn't build it (${cutChars(reason(err), 90)}), so I used the quick 3D.`, 6000)
    }
  }
  const ask: QuickAsk = name ? { name, q: '' } : { image: what.image, q: what.q?.trim() || AREA_QUESTION }
  await quickRoad(host, embed, ask, { incomplete: BUILD_INCOMPLETE, failed: BUILD_FAILED })
}

// "Create": the user's own design.
export async function createDesign(host: ModelHost, description: string): Promise<void> {
  const name = description.trim()
  const embed = modelEmbed(host, cutChars(name, 60), { created: true })
  if (!host.blender())
    return quickRoad(host, embed, { name, q: '', create: true }, { incomplete: DESIGN_INCOMPLETE, failed: DESIGN_FAILED })
  host.status('Designing it in Blender…')
  try {
    const built = await blenderRoad(host, name, true)
    host.status('')
    if (embedOf(host, embed.id)) takeBlenderModel(host, embed.id, built)
  } catch (err) {
    host.status('')
    update(host, embed.id, () => null)
    host.notice(reason(err) || DESIGN_FAILED)
  }
}

// A quick model the assistant drew (no .glb) is rebuilt in Blender, once per
// embed; the quick model stays when Blender fails.
export async function upgradeInBlender(host: ModelHost, id: string): Promise<void> {
  const embed = embedOf(host, id)
  if (!embed || !host.blender() || embed.upgrading || embed.engine === 'blender') return
  if (!isObject(embed.model) || embed.model.glb || !embed.title) return
  const name = embed.title
  host.change(host.items().map((i) => (i.id === id ? { ...embed, upgrading: true } : i)))
  host.notice(`Building a better “${cutChars(name, 40)}” in Blender…`)
  try {
    const built = await blenderRoad(host, name, embed.created === true)
    if (!embedOf(host, id)) return
    takeBlenderModel(host, id, built)
    host.notice(UPGRADED, 4000)
  } catch (err) {
    host.notice(`Blender couldn't improve it (${cutChars(reason(err), 80)}). The quick 3D stays.`, 6000)
  }
}
