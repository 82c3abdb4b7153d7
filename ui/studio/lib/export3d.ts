// "Save 3D file": the model as the viewer shows it, written as a binary glTF
// file through the program's save command.

import { Line, type Object3D } from 'three'
import { GLTFExporter } from 'three/examples/jsm/exporters/GLTFExporter.js'
import { bytesToBase64 } from '../../shared/voice/mic'
import { cutChars } from '../../shared/bridge/text'

export const SAVE_TITLE = 'Save as a 3D file (.glb) for Blender, PowerPoint, Canva or games'
export const WAKE_FIRST = 'Wake the model first, then export it.'

// The file name from the model's title: letters, digits, "_", "-" and blanks.
export function glbFileName(title: string): string {
  const kept = cutChars(title.replace(/[^\p{L}\p{N}_\- ]/gu, '').trim(), 50).trim()
  return `${kept || 'model'}.glb`
}

// Hidden parts stay out, and so do the highlight outlines drawn on focused parts.
export async function glbBytes(group: Object3D): Promise<Uint8Array> {
  const outlines: Object3D[] = []
  group.traverse((o) => {
    if (o instanceof Line && o.visible) outlines.push(o)
  })
  outlines.forEach((o) => (o.visible = false))
  try {
    const out = await new GLTFExporter().parseAsync(group, { binary: true, onlyVisible: true })
    if (!(out instanceof ArrayBuffer)) throw new Error('The exporter gave no binary file.')
    return new Uint8Array(out)
  } finally {
    outlines.forEach((o) => (o.visible = true))
  }
}

export interface SaveHost {
  status(text: string): void
  notice(text: string): void
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>
}

const reason = (err: unknown) => (err instanceof Error ? err.message : String(err))

// group is null when the model is not drawn (a frozen embed has no viewer).
export async function saveModelFile(title: string, group: Object3D | null, host: SaveHost): Promise<void> {
  if (!group) return host.notice(WAKE_FIRST)
  host.status('Saving your 3D model…')
  try {
    const data = bytesToBase64(await glbBytes(group))
    const path = await host.invoke('save_export', { name: glbFileName(title), data, folder: '3D' })
    host.status('')
    host.notice(`Saved to ${String(path)}`)
  } catch (err) {
    host.status('')
    host.notice(`Could not save the model: ${reason(err)}`)
  }
}
