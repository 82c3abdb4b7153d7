// A part's surface: a physical material from its preset and colour. Every
// call makes a new material, so dimming or lighting one part never touches
// another that looks the same.

import * as THREE from 'three'
import { DEFAULT_PART_COLOR, PRESETS, type Preset } from './presets'
import { proceduralTexture } from './textures'

function baseColour(preset: Preset, colour: string | undefined): THREE.Color {
  const given = !colour || colour.toLowerCase() === DEFAULT_PART_COLOR ? undefined : colour
  return new THREE.Color(given ?? preset.base ?? colour ?? DEFAULT_PART_COLOR)
}

const lighter = (c: THREE.Color, amount: number) => c.clone().lerp(new THREE.Color('#ffffff'), amount)

function applyExtras(m: THREE.MeshPhysicalMaterial, p: Preset, colour: THREE.Color): void {
  if (p.clearcoat) [m.clearcoat, m.clearcoatRoughness] = p.clearcoat
  if (p.sheen) {
    ;[m.sheen, m.sheenRoughness] = p.sheen
    m.sheenColor = lighter(colour, 0.35)
  }
  if (p.transmission) {
    m.transmission = p.transmission.amount
    m.thickness = p.transmission.thickness
    m.ior = p.transmission.ior
    if (p.transmission.specular !== undefined) m.specularIntensity = p.transmission.specular
  }
  if (p.tinted) {
    m.attenuationColor = colour.clone()
    m.attenuationDistance = 1.2
    m.color = lighter(colour, 0.6)
  }
  if (p.anisotropy) m.anisotropy = p.anisotropy
  if (p.glow) {
    m.emissive = colour.clone()
    m.emissiveIntensity = p.glow
  }
}

function applyMaps(m: THREE.MeshPhysicalMaterial, p: Preset): void {
  if (p.colorMap) m.map = proceduralTexture(p.colorMap, true)
  if (p.roughnessMap) m.roughnessMap = proceduralTexture(p.roughnessMap, false)
  if (p.bumpMap) {
    m.bumpMap = proceduralTexture(p.bumpMap, false)
    m.bumpScale = 0.6
  }
}

// Unknown presets are plastic. The material remembers in userData.clear
// whether it is see-through, which decides shadows and drawing order.
export function presetMaterial(
  name: string,
  colour: string | undefined,
  side: THREE.Side = THREE.FrontSide,
  opacity = 1,
): THREE.MeshPhysicalMaterial {
  const preset = PRESETS[name] ?? PRESETS.plastic
  const c = baseColour(preset, colour)
  const m = new THREE.MeshPhysicalMaterial({ color: c, roughness: preset.roughness, metalness: preset.metalness, side, envMapIntensity: 1 })
  applyExtras(m, preset, c)
  applyMaps(m, preset)
  const clear = preset.clear === true
  if (clear) {
    m.transparent = true
    m.depthWrite = false
  }
  if (opacity < 1) {
    m.transparent = true
    m.opacity = opacity
  }
  m.userData.clear = clear
  m.userData.side = side
  return m
}
