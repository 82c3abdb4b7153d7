// The 3D scene player: labelled objects in a small world, joined by glowing
// links, revealed and highlighted step by step while each line is spoken.
// It draws only while something moves and rests while it cannot be seen.
// Without WebGL the steps still play (and are reported), with nothing drawn.

import * as THREE from 'three'
import { CSS2DObject } from 'three/examples/jsm/renderers/CSS2DRenderer.js'
import { invokeCommand } from '../bridge/bridge'
import type { SceneStep } from '../scene/scene'
import type { SpeechEngine } from '../voice/speech'
import { type AssetIndex, loadAssetIndex } from './assets'
import { type Moving, buildFigure } from './figures'
import { buildAssembly } from './parts'
import { type Frame, type Link3, type Object3, type Plan3, frameObjects, growScale, planScene, stateAfter, stepWait } from './plan'
import { type World, createWorld } from './world'

const IDLE_MS = 10_000
const GROW_S = 0.7

export interface PlayerOptions {
  canvas: HTMLCanvasElement
  layer: HTMLElement
  speech: Pick<SpeechEngine, 'say'>
  // Read on every use: the page may change them while a scene plays.
  settings: () => { narrate: boolean; cinematic: boolean; transparent: boolean }
  onStep?: (index: number, step: SceneStep) => void
  onFinished?: () => void
}

interface Shown {
  info: Object3
  holder: THREE.Group
  body: THREE.Group
  label: CSS2DObject
  moving: Moving[]
  beats: boolean
  materials: THREE.MeshPhysicalMaterial[]
  grownAt: number | null
  visible: boolean
  focused: boolean
}

interface Drawn {
  info: Link3
  mesh: THREE.Mesh
  material: THREE.MeshBasicMaterial
  curve: THREE.QuadraticBezierCurve3
  dots: THREE.Mesh[]
  label: CSS2DObject | null
  on: boolean
}

const now = () => performance.now()

function pillFor(text: string, kind: 'object' | 'link'): CSS2DObject {
  const el = document.createElement('div')
  el.className = kind === 'object' ? 's3-pill' : 's3-link-label'
  el.textContent = text
  return new CSS2DObject(el)
}

function materialsOf(node: THREE.Object3D): THREE.MeshPhysicalMaterial[] {
  const out: THREE.MeshPhysicalMaterial[] = []
  node.traverse((n) => {
    if (n instanceof THREE.Mesh) {
      for (const m of Array.isArray(n.material) ? n.material : [n.material])
        if (m instanceof THREE.MeshPhysicalMaterial || m instanceof THREE.MeshStandardMaterial) out.push(m as THREE.MeshPhysicalMaterial)
    }
  })
  return out
}

export class ScenePlayer {
  // False when the page has no WebGL.
  readonly drawing: boolean

  private readonly opts: PlayerOptions
  private world: World | null = null
  private scene: Record<string, unknown> | null = null
  private plan: Plan3 | undefined
  private objects: Shown[] = []
  private links: Drawn[] = []
  private holder = new THREE.Group()
  private frame: Frame = { centre: [0, 0, 0], distance: 10 }
  private sceneSeq = 0
  private timer: ReturnType<typeof setTimeout> | null = null
  private raf = 0
  private auto = true
  private lastActivity = 0
  private idleDrawn = false
  private stepStart = 0
  private onScreen = true
  private frameCount = 0
  private slowFrames = 0
  private assets: Promise<AssetIndex> | null = null
  private readonly target = new THREE.Vector3()
  private readonly goal = new THREE.Vector3()
  private readonly clock = new THREE.Clock()
  private resizeObserver: ResizeObserver | null = null
  private seenObserver: IntersectionObserver | null = null

  constructor(opts: PlayerOptions) {
    this.opts = opts
    this.drawing = this.startWorld()
  }

  // ---- set-up ----

  private readonly wake = () => {
    this.lastActivity = now()
    this.idleDrawn = false
  }

  private startWorld(): boolean {
    const { canvas, layer } = this.opts
    let world: World
    try {
      world = createWorld(canvas, layer, this.opts.settings().transparent)
    } catch {
      return false
    }
    this.world = world
    world.scene.add(this.holder)
    const controls = world.controls
    controls.addEventListener('start', () => {
      this.auto = false
      this.wake()
    })
    controls.addEventListener('end', this.wake)
    layer.addEventListener('pointerdown', this.wake)
    layer.addEventListener('wheel', this.wake, { passive: true })
    let quiet: ReturnType<typeof setTimeout> | null = null
    this.resizeObserver = new ResizeObserver(() => {
      if (quiet !== null) clearTimeout(quiet)
      quiet = setTimeout(() => this.fit(), 110)
    })
    this.resizeObserver.observe(layer)
    this.seenObserver = new IntersectionObserver((entries) => {
      this.onScreen = entries.some((e) => e.isIntersecting)
      if (this.onScreen) this.wake()
    })
    this.seenObserver.observe(layer)
    this.fit()
    this.assets = invokeCommand<Record<string, unknown> | null>('get_config')
      .then((cfg) => loadAssetIndex(cfg?.server))
      .catch(() => loadAssetIndex(undefined))
    this.raf = requestAnimationFrame(this.loop)
    return true
  }

  private fit(): void {
    if (!this.world) return
    this.world.resize(this.opts.layer.clientWidth, this.opts.layer.clientHeight)
    this.wake()
  }

  // ---- building a scene ----

  private clearScene(): void {
    this.holder.removeFromParent()
    this.holder.traverse((node) => {
      if (node instanceof THREE.Mesh) node.geometry.dispose()
      if (node instanceof CSS2DObject) node.element.remove()
    })
    this.holder = new THREE.Group()
    this.objects = []
    this.links = []
  }

  private buildObject(info: Object3): Shown {
    const outer = new THREE.Group()
    outer.position.set(...info.pos)
    const body = new THREE.Group()
    let moving: Moving[] = []
    let beats = false
    const parts = info.source.parts
    if (info.figure) {
      const built = buildFigure(info.figure, info.colour)
      body.add(built.group)
      moving = built.moving
      beats = built.beats
    } else if (parts && parts.length) {
      const built = buildAssembly(parts, info.colour)
      body.add(built.group)
      moving = built.moving
    } else {
      body.add(buildFigure('box', info.colour).group)
    }
    body.scale.setScalar(0.001)
    outer.add(body)
    const label = pillFor(info.label, 'object')
    label.position.set(0, 0.95 * info.size, 0)
    label.visible = false
    outer.add(label)
    this.holder.add(outer)
    return { info, holder: outer, body, label, moving, beats, materials: materialsOf(body), grownAt: null, visible: false, focused: false }
  }

  private buildLink(info: Link3): Drawn | null {
    const a = this.objects.find((o) => o.info.id === info.from)
    const b = this.objects.find((o) => o.info.id === info.to)
    if (!a || !b) return null
    const from = new THREE.Vector3(...a.info.pos)
    const to = new THREE.Vector3(...b.info.pos)
    const mid = from.clone().add(to).multiplyScalar(0.5)
    mid.y += 0.8 + 0.12 * from.distanceTo(to)
    const curve = new THREE.QuadraticBezierCurve3(from, mid, to)
    const material = new THREE.MeshBasicMaterial({ color: a.info.colour, transparent: true, opacity: 0 })
    const mesh = new THREE.Mesh(new THREE.TubeGeometry(curve, 48, 0.035, 8), material)
    mesh.visible = false
    this.holder.add(mesh)
    const dots = info.flow
      ? Array.from({ length: 4 }, () => {
          const dot = new THREE.Mesh(
            new THREE.SphereGeometry(0.07, 12, 8),
            new THREE.MeshStandardMaterial({ color: '#ffffff', emissive: a.info.colour, emissiveIntensity: 1.5 }),
          )
          dot.visible = false
          this.holder.add(dot)
          return dot
        })
      : []
    let label: CSS2DObject | null = null
    if (info.label) {
      label = pillFor(info.label, 'link')
      label.position.copy(curve.getPoint(0.5))
      label.visible = false
      this.holder.add(label)
    }
    return { info, mesh, material, curve, dots, label, on: false }
  }

  // The object's model from the server's assets, when it names one, in place of its stand-in.
  private placeAsset(shown: Shown, seq: number): void {
    if (!this.assets || !shown.info.source.shape) return
    void this.assets
      .then((index) => index.load(shown.info.source.shape))
      .then((node) => {
        if (!node || seq !== this.sceneSeq) return
        node.traverse((n) => {
          if (!(n instanceof THREE.Mesh)) return
          n.castShadow = true
          n.receiveShadow = true
          n.material = (Array.isArray(n.material) ? n.material : [n.material]).map((m: THREE.Material) => {
            const copy = m.clone()
            if (copy instanceof THREE.MeshStandardMaterial) {
              copy.emissive = new THREE.Color(shown.info.colour)
              copy.emissiveIntensity = 0
            }
            return copy
          })
        })
        shown.body.clear()
        shown.body.add(node)
        shown.moving = []
        shown.beats = false
        shown.materials = materialsOf(node)
        this.wake()
      })
  }

  private buildScene(): void {
    this.clearScene()
    this.sceneSeq += 1
    this.plan = planScene(this.scene)
    if (!this.plan) return
    this.objects = this.plan.objects.map((o) => this.buildObject(o))
    this.links = this.plan.links.map((l) => this.buildLink(l)).filter((l) => l !== null)
    const aspect = this.world ? this.world.camera.aspect : 1.6
    this.frame = frameObjects(this.plan.objects, aspect)
    this.target.set(...this.frame.centre)
    this.goal.copy(this.target)
    this.auto = true
    this.world?.scene.add(this.holder)
    this.objects.forEach((o) => this.placeAsset(o, this.sceneSeq))
    this.wake()
  }

  // ---- steps ----

  private applyStep(index: number): void {
    if (!this.plan) return
    const state = stateAfter(this.plan, index)
    const t = this.clock.getElapsedTime()
    for (const o of this.objects) {
      if (state.visible.has(o.info.id) && !o.visible) {
        o.visible = true
        o.grownAt = t
        o.label.visible = true
      }
      o.focused = state.focus.has(o.info.id)
      o.label.element.classList.toggle('on', o.focused)
    }
    for (const l of this.links) {
      const on = state.links.includes(l.info)
      if (on && !l.on) {
        l.on = true
        l.mesh.visible = true
        l.dots.forEach((d) => (d.visible = true))
        if (l.label) l.label.visible = true
      }
    }
    const focused = this.objects.filter((o) => o.focused)
    this.goal.set(...this.frame.centre)
    if (focused.length) {
      const c = new THREE.Vector3()
      focused.forEach((o) => c.add(new THREE.Vector3(...o.info.pos)))
      c.divideScalar(focused.length)
      this.goal.lerp(c, 0.3)
    }
    this.stepStart = t
    this.wake()
  }

  private runStep(index: number): void {
    this.timer = null
    const steps = this.plan?.scene.steps ?? []
    if (index >= steps.length) {
      this.opts.onFinished?.()
      return
    }
    const step = steps[index]
    this.applyStep(index)
    this.opts.onStep?.(index, step)
    if (this.opts.settings().narrate && step.say) this.opts.speech.say(step.say)
    this.timer = setTimeout(() => this.runStep(index + 1), stepWait(step.say))
  }

  // The scene to play next; it is built on the next play from the start.
  setScene(scene: Record<string, unknown> | null): void {
    this.scene = scene
  }

  stop(): void {
    if (this.timer !== null) clearTimeout(this.timer)
    this.timer = null
  }

  play(from = 0): void {
    this.stop()
    if (from === 0 || !this.plan) this.buildScene()
    this.runStep(from)
  }

  showAll(): void {
    this.stop()
    if (!this.plan) this.buildScene()
    const steps = this.plan?.scene.steps ?? []
    for (let i = 0; i < steps.length; i++) this.applyStep(i)
    if (steps.length === 0 && this.plan) this.applyStep(0)
  }

  // ---- the camera ----

  rotateBy(horizontal: number, vertical: number): void {
    const world = this.world
    if (!world) return
    this.auto = false
    const offset = world.camera.position.clone().sub(world.controls.target)
    const s = new THREE.Spherical().setFromVector3(offset)
    s.theta += horizontal
    s.phi = Math.min(0.49 * Math.PI, Math.max(0.15 * Math.PI, s.phi + vertical))
    world.camera.position.copy(world.controls.target).add(new THREE.Vector3().setFromSpherical(s))
    this.wake()
  }

  zoomBy(factor: number): void {
    const world = this.world
    if (!world || !(factor > 0)) return
    this.auto = false
    const offset = world.camera.position.clone().sub(world.controls.target)
    offset.setLength(Math.min(30, Math.max(4, offset.length() / factor)))
    world.camera.position.copy(world.controls.target).add(offset)
    this.wake()
  }

  reset(): void {
    if (this.plan) this.frame = frameObjects(this.plan.objects, this.world?.camera.aspect ?? 1.6)
    this.auto = true
    this.wake()
  }

  private driveCamera(t: number): void {
    const world = this.world
    if (!world) return
    this.target.lerp(this.goal, 0.04)
    world.controls.target.copy(this.target)
    if (!this.auto) return
    const { cinematic } = this.opts.settings()
    const frame = this.frame
    const swing = cinematic ? Math.sin(0.12 * t) * 0.55 : Math.sin(0.22 * t) * 0.32
    const since = t - this.stepStart
    const d = frame.distance * (cinematic ? 1 - 0.14 * (1 - Math.exp(-since / 3)) : 1)
    const h = (cinematic ? 0.3 : 0.38) * frame.distance
    world.camera.position.set(frame.centre[0] + Math.sin(swing) * d, frame.centre[1] + h, frame.centre[2] + Math.cos(swing) * d)
  }

  // ---- frames ----

  private paused(): boolean {
    return document.hidden || (window as { __qevPaused?: boolean }).__qevPaused === true || !this.onScreen
  }

  private animate(dt: number, t: number): void {
    for (const o of this.objects) {
      if (!o.visible) continue
      const grow = o.grownAt === null ? 1 : growScale((t - o.grownAt) / GROW_S)
      if (o.grownAt !== null && t - o.grownAt >= GROW_S) o.grownAt = null
      const pulse = o.focused ? 1 + Math.sin(4 * t) * 0.035 : 1
      const beat = o.beats ? 1 + Math.max(0, Math.sin(7 * t)) * 0.06 : 1
      o.body.scale.setScalar(Math.max(0.001, o.info.size * grow * pulse * beat))
      o.holder.position.y += Math.sin(1.4 * t + 3 * o.info.size) * 0.0012
      for (const m of o.materials) {
        const base = typeof m.userData.glow === 'number' ? m.userData.glow : 0
        const want = o.focused ? Math.max(base, 0.12 + Math.sin(4 * t) * 0.05) : base
        if (m.emissiveIntensity < 1 || want < 1) m.emissiveIntensity += (want - m.emissiveIntensity) * 0.12
      }
      for (const mv of o.moving) mv.node.rotation[mv.axis] += mv.speed * dt
    }
    for (const l of this.links) {
      if (!l.on) continue
      l.material.opacity = Math.min(0.85, l.material.opacity + 1.5 * dt)
      l.dots.forEach((d, i) => d.position.copy(l.curve.getPoint((t * 0.35 + i / l.dots.length) % 1)))
    }
  }

  private readonly loop = (): void => {
    this.raf = requestAnimationFrame(this.loop)
    const dt = Math.min(0.1, this.clock.getDelta())
    const t = this.clock.getElapsedTime()
    const world = this.world
    if (!world || this.paused()) return
    const busy = this.timer !== null || this.target.distanceTo(this.goal) > 0.01
    if (busy) this.lastActivity = now()
    if (now() - this.lastActivity > IDLE_MS) {
      if (this.idleDrawn) return
      this.idleDrawn = true
    }
    this.frameCount += 1
    const { transparent, cinematic } = this.opts.settings()
    if (transparent && !cinematic && this.frameCount % 2 === 1) return
    this.animate(dt, t)
    this.driveCamera(t)
    world.controls.update()
    world.draw()
    this.watchBloom(dt)
  }

  // A machine too slow for the bloom draws without it from then on.
  private watchBloom(dt: number): void {
    if (!this.world?.composer) return
    if (dt > 0.04) this.slowFrames += 1
    if (this.frameCount % 90 !== 0) return
    if (this.slowFrames > 60) this.world.dropBloom()
    this.slowFrames = 0
  }

  dispose(): void {
    this.stop()
    cancelAnimationFrame(this.raf)
    this.resizeObserver?.disconnect()
    this.seenObserver?.disconnect()
    this.clearScene()
    this.world?.dispose()
    this.world = null
  }
}
