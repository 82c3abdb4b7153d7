// The material presets a part may name, as numbers only, so that reading a
// model never loads the 3D library.

export interface Preset {
  roughness: number
  metalness: number
  clearcoat?: [number, number] // amount, roughness
  sheen?: [number, number] // amount, roughness
  transmission?: { amount: number; thickness: number; ior: number; specular?: number }
  clear?: boolean // see-through
  tinted?: boolean
  anisotropy?: number
  base?: string // the preset's own colour, used when the part gives none
  glow?: number
  colorMap?: string
  roughnessMap?: string
  bumpMap?: string
}

export const PRESETS: Record<string, Preset> = {
  plastic: { roughness: 0.38, metalness: 0, clearcoat: [0.15, 0.4], roughnessMap: 'noise' },
  'clear-plastic': { roughness: 0.08, metalness: 0, transmission: { amount: 0.92, thickness: 0.4, ior: 1.46 }, clear: true },
  glass: { roughness: 0.02, metalness: 0, transmission: { amount: 1, thickness: 0.5, ior: 1.5, specular: 1 }, clear: true },
  liquid: { roughness: 0.02, metalness: 0, transmission: { amount: 0.88, thickness: 1, ior: 1.33 }, clear: true, tinted: true },
  metal: { roughness: 0.22, metalness: 1, roughnessMap: 'noise' },
  'brushed-metal': { roughness: 0.36, metalness: 1, anisotropy: 0.75, roughnessMap: 'brushed' },
  chrome: { roughness: 0.04, metalness: 1 },
  gold: { roughness: 0.2, metalness: 1, base: '#d4a53c' },
  copper: { roughness: 0.25, metalness: 1, base: '#b8693d' },
  rubber: { roughness: 0.9, metalness: 0, roughnessMap: 'noise', bumpMap: 'noise' },
  paper: { roughness: 0.92, metalness: 0, bumpMap: 'noise' },
  fabric: { roughness: 1, metalness: 0, sheen: [1, 0.55], bumpMap: 'weave', roughnessMap: 'weave' },
  leather: { roughness: 0.58, metalness: 0, clearcoat: [0.12, 0], bumpMap: 'noise2' },
  wood: { roughness: 0.62, metalness: 0, clearcoat: [0.18, 0], colorMap: 'wood' },
  ceramic: { roughness: 0.12, metalness: 0, clearcoat: [0.9, 0.08] },
  painted: { roughness: 0.28, metalness: 0.25, clearcoat: [1, 0.05] },
  silicone: { roughness: 0.55, metalness: 0, sheen: [0.3, 0] },
  carbon: { roughness: 0.32, metalness: 0.2, clearcoat: [1, 0.06], colorMap: 'carbon' },
  pcb: { roughness: 0.42, metalness: 0.1, colorMap: 'pcb' },
  skin: { roughness: 0.52, metalness: 0, sheen: [0.45, 0.6], bumpMap: 'noise' },
  tissue: { roughness: 0.3, metalness: 0, clearcoat: [0.55, 0.25], bumpMap: 'noise2' },
  bone: { roughness: 0.7, metalness: 0, bumpMap: 'noise2' },
  stone: { roughness: 0.88, metalness: 0, bumpMap: 'noise2', roughnessMap: 'noise2' },
  emissive: { roughness: 0.4, metalness: 0, glow: 1.8 },
}

export const DEFAULT_PART_COLOR = '#a3abc2'

export function isPreset(name: unknown): name is string {
  return typeof name === 'string' && Object.prototype.hasOwnProperty.call(PRESETS, name)
}
