// What the Settings view keeps while it is open: the memory reply and the
// skills list, loaded when it opens and shared by its tabs. Reset on every
// opening, so a closed view forgets its tab states.
import { reactive } from 'vue'
import { invokeCommand } from '../../../shared/bridge/bridge'
import type { MemoryItem } from '../../lib/memoryImport'

export interface MemoryReply {
  items: MemoryItem[]
  types: string[]
  about: string
  notion: { connected: boolean; workspace: string }
}

export interface SkillRow {
  id: string
  title: string
  when: unknown
  recipe: string
  mine: boolean
  on: boolean
}

function fresh() {
  return {
    memory: null as MemoryReply | null,
    about: '',
    memoryMsg: '',
    skills: [] as SkillRow[],
    skillsMsg: '',
  }
}

export const session = reactive(fresh())

export const failText = (e: unknown) => (typeof e === 'string' && e ? e : "That didn't work. Try again.")

function readMemory(reply: Record<string, unknown>): MemoryReply {
  const notion = (reply.notion ?? {}) as Record<string, unknown>
  return {
    items: (reply.items as unknown[])
      .filter((i): i is Record<string, unknown> => !!i && typeof i === 'object')
      .map((i) => ({ id: String(i.id ?? ''), type: String(i.type ?? 'Notes'), title: String(i.title ?? '') })),
    types: Array.isArray(reply.types) ? reply.types.filter((t): t is string => typeof t === 'string') : [],
    about: typeof reply.about === 'string' ? reply.about : '',
    notion: { connected: notion.connected === true, workspace: typeof notion.workspace === 'string' ? notion.workspace : '' },
  }
}

// Every memory operation: a reply with items replaces the tab's memory, then
// the operation's success text shows. Returns whether it succeeded.
export async function memoryCall(body: Record<string, unknown>, ok = ''): Promise<boolean> {
  try {
    const reply = await invokeCommand<Record<string, unknown> | null>('memory', { body })
    if (reply && typeof reply === 'object' && Array.isArray(reply.items)) {
      session.memory = readMemory(reply)
      session.about = session.memory.about
    }
    session.memoryMsg = ok
    return true
  } catch (e) {
    session.memoryMsg = body.action === 'get' ? '' : failText(e)
    return false
  }
}

export function takeSkills(reply: unknown): void {
  const list = reply && typeof reply === 'object' ? (reply as { skills?: unknown }).skills : undefined
  if (!Array.isArray(list)) return
  session.skills = list
    .filter((s): s is Record<string, unknown> => !!s && typeof s === 'object')
    .map((s) => ({
      id: String(s.id ?? ''),
      title: typeof s.title === 'string' ? s.title : '',
      when: s.when,
      recipe: typeof s.recipe === 'string' ? s.recipe : '',
      mine: s.mine === true,
      on: s.on !== false,
    }))
}

export async function skillsCall(name: string, args: Record<string, unknown> = {}, ok = ''): Promise<boolean> {
  try {
    takeSkills(await invokeCommand(name, args))
    session.skillsMsg = ok
    return true
  } catch (e) {
    session.skillsMsg = failText(e)
    return false
  }
}

export function openSession(): void {
  Object.assign(session, fresh())
  void memoryCall({ action: 'get' })
  void skillsCall('skills_list')
}
