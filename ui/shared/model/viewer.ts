// The part-model viewer: one model on its stage, its labels, pulling it
// apart, cutting it open, focusing parts and a spoken tour of its steps.
// It draws only when something changes and rests while it cannot be seen.

import * as THREE from 'three'
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js'
import type { JsonObject } from '../scene/sceneValues'
import { type BuiltModel, type BuiltPart, applyExplode, buildPartModel, disposeParts } from './build'
import { loadGlbParts } from './glb'
import { declutter, estimatedWidth, injectLabelStyle } from './labels'
import { presetMaterial } from './materials'
import { quality } from './stage3d'
import { type World, makeWorld } from './world'

export interface Cut {
  axis: 'x' | 'y' | 'z'
  at: number
}

export interface ViewerOptions {
  canvas: HTMLCanvasElement
  labels: HTMLElement
  transparent?: boolean
  autoRotate?: boolean
  onSelect?: (part: JsonObject | null) => void
  onCut?: (cut: Cut | null) => void
  onStep?: (index: number, step: JsonObject | null) => void
  onLoading?: (loading: boolean, error?: string) => void
}

interface Fit {
  centre: THREE.Vector3
  size: number
}

interface Label {
  el: HTMLElement
  pill: HTMLElement
  stem: HTMLElement
  own: string
  group: string
  width: number
}

const VIEW_DIRECTION = new THREE.Vector3(0.62, 0.38, 0.69).normalize()
const GLOW = new THREE.Color('#3FB7FF')
const OUTLINE = 0x40d4ff
const MAX_POLAR = 0.56 * Math.PI
const MIN_POLAR = 0.15 * Math.PI

type PartMaterial = THREE.MeshStandardMaterial & { userData: Record<string, unknown> }

const wait = (ms: number) => new Promise<void>((done) => setTimeout(done, ms))

export class ModelViewer {
  readonly group = new THREE.Group() // the model, readable for export
  parts: BuiltPart[] = []
  explode = 0
  explodeTarget = 0
  focus = new Set<string>()
  hidden = new Set<string>()
  selected: string | null = null
  cut: Cut | null = null
  userMoved = false
  lite = false

  private readonly opts: ViewerOptions
  private readonly world: World
  private readonly camera: THREE.PerspectiveCamera
  private readonly controls: OrbitControls
  private readonly holder = new THREE.Group()
  private labels = new Map<string, Label>()
  private outlines = new Map<string, THREE.LineSegments[]>()
  private whole: Fit = { centre: new THREE.Vector3(0, 1, 0), size: 2.4 }
  private exploded: Fit = { centre: new THREE.Vector3(0, 1, 0), size: 2.4 }
  private loadSeq = 0
  private tourSeq = 0
  private touring = false
  private shownBefore = false
  private lastWake = 0
  private lastControl = -Infinity
  private lastLayout = 0
  private lastFrame = 0
  private frames = 0
  private avgFrame = 1 / 60
  private needsFrame = true
  private visible = true
  private running = true
  private raf = 0
  private idleTimer: ReturnType<typeof setTimeout> | undefined
  private resizeTimer: ReturnType<typeof setTimeout> | undefined
  private readonly observers: { disconnect(): void }[] = []
  private readonly plane = new THREE.Plane()
  private readonly autoRotate: boolean
  private downAt: { x: number; y: number } | null = null

  constructor(opts: ViewerOptions) {
    this.opts = opts
    injectLabelStyle()
    const basic = quality() === 'basic'
    this.world = makeWorld(opts.canvas, opts.transparent === true, basic)
    this.world.scene.add(this.holder)
    this.holder.add(this.group)
    this.camera = new THREE.PerspectiveCamera(32, 1, 0.02, 200)
    this.camera.position.copy(VIEW_DIRECTION.clone().multiplyScalar(5.4))
    this.autoRotate = opts.autoRotate === true
    this.controls = this.makeControls(opts.labels)
    this.listenForPicks(opts.labels)
    this.observe(opts.canvas)
    this.resize()
    this.wake()
    this.raf = requestAnimationFrame((t) => this.frame(t))
  }

  // ---- set-up ----

  private makeControls(surface: HTMLElement): OrbitControls {
    const c = new OrbitControls(this.camera, surface)
    c.enableDamping = true
    c.autoRotate = this.autoRotate
    c.autoRotateSpeed = 0.7
    c.maxPolarAngle = MAX_POLAR
    c.target.copy(this.whole.centre)
    c.addEventListener('start', () => {
      this.userMoved = true
      this.wake()
    })
    c.addEventListener('change', () => {
      this.lastControl = performance.now()
    })
    return c
  }

  // A press and release without a drag picks what lies under the pointer.
  private listenForPicks(surface: HTMLElement): void {
    surface.addEventListener('pointerdown', (e) => {
      this.downAt = { x: e.clientX, y: e.clientY }
    })
    surface.addEventListener('pointerup', (e) => {
      const from = this.downAt
      this.downAt = null
      if (!from || Math.hypot(e.clientX - from.x, e.clientY - from.y) > 5) return
      const box = this.opts.canvas.getBoundingClientRect()
      this.pickAt(e.clientX - box.left, e.clientY - box.top)
    })
  }

  private observe(canvas: HTMLCanvasElement): void {
    if (typeof ResizeObserver !== 'undefined') {
      const r = new ResizeObserver(() => {
        clearTimeout(this.resizeTimer)
        this.resizeTimer = setTimeout(() => this.resize(), 110)
      })
      r.observe(canvas)
      this.observers.push(r)
    }
    if (typeof IntersectionObserver !== 'undefined') {
      const v = new IntersectionObserver((entries) => {
        this.visible = entries.some((e) => e.isIntersecting)
        if (this.visible) this.wake()
      })
      v.observe(canvas)
      this.observers.push(v)
    }
  }

  private resize(): void {
    const w = Math.max(1, this.opts.canvas.clientWidth)
    const h = Math.max(1, this.opts.canvas.clientHeight)
    this.world.renderer.setSize(w, h, false)
    this.camera.aspect = w / h
    this.camera.updateProjectionMatrix()
    this.needsFrame = true
    this.wake()
  }

  // ---- the model ----

  // A result that arrives after a newer load is dropped.
  async load(model: JsonObject & { parts: JsonObject[] }, keepView = false): Promise<void> {
    const seq = ++this.loadSeq
    if (typeof model.glb !== 'string') {
      this.show(buildPartModel(model), keepView)
      return
    }
    // A new file replaces the old model at once, so a failed load never
    // leaves the previous model under the new title.
    if (!keepView) this.clearModel()
    this.opts.onLoading?.(true)
    try {
      const built = await loadGlbParts(model)
      if (seq !== this.loadSeq || !this.running) return
      this.show(built, keepView)
      this.opts.onLoading?.(false)
    } catch (err) {
      if (seq === this.loadSeq) this.opts.onLoading?.(false, err instanceof Error ? err.message : String(err))
    }
  }

  private show(built: BuiltModel, keepView: boolean): void {
    this.clearModel()
    this.parts = built.parts
    this.group.add(built.group)
    this.parts.forEach((p) => applyExplode(p, 0))
    this.standOnGround()
    this.whole = this.fitAt(0)
    this.exploded = this.fitAt(1)
    this.parts.forEach((p) => applyExplode(p, this.explode))
    this.sizeShadows()
    if (!keepView || !this.shownBefore) this.frameAfresh()
    this.shownBefore = true
    this.buildLabels()
    if (this.cut) this.setCut(this.cut)
    this.world.renderer.shadowMap.needsUpdate = true
    this.needsFrame = true
    this.wake()
  }

  private clearModel(): void {
    disposeParts(this.parts)
    this.outlines.clear()
    this.group.clear()
    this.labels.forEach((l) => l.el.remove())
    this.labels.clear()
    this.parts = []
  }

  // Largest side 2.4, lowest point on the ground, centred across.
  private standOnGround(): void {
    this.holder.scale.setScalar(1)
    this.holder.position.set(0, 0, 0)
    this.holder.updateMatrixWorld(true)
    const box = new THREE.Box3().setFromObject(this.group)
    if (box.isEmpty()) return
    const size = box.getSize(new THREE.Vector3())
    const scale = 2.4 / Math.max(size.x, size.y, size.z, 1e-6)
    const centre = box.getCenter(new THREE.Vector3())
    this.holder.scale.setScalar(scale)
    this.holder.position.set(-centre.x * scale, -box.min.y * scale, -centre.z * scale)
    this.holder.updateMatrixWorld(true)
  }

  private boxOf(parts: BuiltPart[]): THREE.Box3 {
    this.holder.updateMatrixWorld(true)
    const box = new THREE.Box3()
    for (const p of parts) p.meshes.forEach((m) => box.expandByObject(m))
    return box
  }

  private fitOf(parts: BuiltPart[]): Fit {
    const box = this.boxOf(parts)
    if (box.isEmpty()) return { centre: new THREE.Vector3(0, 1, 0), size: 2.4 }
    const s = box.getSize(new THREE.Vector3())
    return { centre: box.getCenter(new THREE.Vector3()), size: Math.max(s.x, s.y, s.z) }
  }

  private fitAt(amount: number): Fit {
    this.parts.forEach((p) => applyExplode(p, amount))
    return this.fitOf(this.parts)
  }

  private sizeShadows(): void {
    const reach = Math.max(this.whole.size, this.exploded.size) * 0.9 + 0.5
    const cam = this.world.key.shadow.camera
    Object.assign(cam, { left: -reach, right: reach, top: reach, bottom: -reach })
    cam.updateProjectionMatrix()
    const box = this.boxOf(this.parts)
    const foot = box.isEmpty() ? 0 : Math.max(box.max.x - box.min.x, box.max.z - box.min.z)
    this.world.contact.scale.setScalar(Math.max(0.3, 0.75 * foot))
  }

  // A new model flies together in front of a fresh camera.
  private frameAfresh(): void {
    const fit = this.whole
    this.camera.position.copy(fit.centre).addScaledVector(VIEW_DIRECTION, 2.1 * fit.size + 0.4)
    this.controls.target.copy(fit.centre)
    this.userMoved = false
    this.explode = this.parts.length > 1 ? 0.85 : 0
    this.explodeTarget = 0
    this.focus.clear()
    this.hidden.clear()
    this.selected = null
  }

  partById(id: string): BuiltPart | undefined {
    return this.parts.find((p) => p.part.id === id)
  }

  // ---- labels ----

  private buildLabels(): void {
    const grouped = this.parts.length > 16
    const groupCarrier = new Set<string>()
    for (const p of this.parts) {
      const id = p.part.id as string
      const own = (p.part.label as string) || id
      const group = (p.part.group as string) || ''
      let shared = own
      if (grouped && group) {
        shared = groupCarrier.has(group) ? '' : group
        groupCarrier.add(group)
      }
      const el = document.createElement('div')
      el.className = 'n3l'
      el.innerHTML = '<span class="n3l-stem"></span><span class="n3l-dot"></span><span class="n3l-pill"></span>'
      this.opts.labels.appendChild(el)
      this.labels.set(id, { el, pill: el.querySelector('.n3l-pill')!, stem: el.querySelector('.n3l-stem')!, own, group: shared, width: 0 })
    }
  }

  private labelText(id: string, label: Label): string {
    if (this.focus.has(id) || this.selected === id) return label.own
    return label.group
  }

  private labelShown(id: string, label: Label): boolean {
    if (this.hidden.has(id)) return false
    if (this.selected === id) return true
    if (this.focus.size > 0) return this.focus.has(id)
    return this.explode > 0.5 && label.group !== ''
  }

  private anchorOf(p: BuiltPart): THREE.Vector3 {
    const mean = new THREE.Vector3()
    p.explode.forEach((v) => mean.add(v))
    mean.divideScalar(Math.max(1, p.explode.length))
    const parent = p.meshes[0].parent ?? this.group
    return parent.localToWorld(p.anchor.clone().addScaledVector(mean, p.applied || 0))
  }

  private placeLabels(now: number): void {
    const w = this.opts.canvas.clientWidth
    const h = this.opts.canvas.clientHeight
    const shown: { label: Label; x: number; y: number }[] = []
    for (const p of this.parts) {
      const id = p.part.id as string
      const label = this.labels.get(id)
      if (!label) continue
      const text = this.labelText(id, label)
      const at = this.anchorOf(p).project(this.camera)
      if (!this.labelShown(id, label) || !text || at.z > 1) {
        label.el.style.display = 'none'
        continue
      }
      if (label.pill.textContent !== text) {
        label.pill.textContent = text
        label.width = 0
      }
      label.el.style.display = 'block'
      label.el.classList.toggle('hl', this.focus.has(id) || this.selected === id)
      if (!label.width) label.width = label.pill.offsetWidth || estimatedWidth(text)
      shown.push({ label, x: ((at.x + 1) / 2) * w, y: ((1 - at.y) / 2) * h })
    }
    if (now - this.lastLayout < 120 && shown.every((s) => s.label.el.dataset.dy !== undefined)) {
      shown.forEach((s) => this.putLabel(s.label, s.x, s.y, Number(s.label.el.dataset.dy), Number(s.label.el.dataset.dx)))
      return
    }
    this.lastLayout = now
    const places = declutter(
      shown.map((s) => ({ x: s.x, y: s.y, width: s.label.width })),
      w,
      h,
    )
    shown.forEach((s, i) => this.putLabel(s.label, s.x, s.y, places[i].dy, places[i].dx))
  }

  private putLabel(label: Label, x: number, y: number, dy: number, dx: number): void {
    label.el.dataset.dy = String(dy)
    label.el.dataset.dx = String(dx)
    label.el.style.transform = `translate(${x}px, ${y}px)`
    const top = -30 + dy
    label.pill.style.top = `${top}px`
    label.pill.style.left = `${dx}px`
    const stemTop = Math.min(top + 26, 0)
    label.stem.style.top = `${stemTop}px`
    label.stem.style.height = `${Math.abs(top + 26)}px`
  }

  // ---- what the user and the tour do ----

  setExplode(amount: number): void {
    this.explodeTarget = Math.min(1.6, Math.max(0, amount))
    this.wake()
  }

  // Part ids or group names.
  setFocus(names: string[]): void {
    const wanted = new Set(names)
    this.focus = new Set(
      this.parts
        .filter((p) => wanted.has(p.part.id as string) || (p.part.group && wanted.has(p.part.group as string)))
        .map((p) => p.part.id as string),
    )
    this.refreshOutlines()
    this.wake()
  }

  select(id: string | null): void {
    const part = id ? this.partById(id) : undefined
    this.selected = part ? id : null
    this.setFocus(part ? [id!] : [])
    this.controls.autoRotate = false
    this.opts.onSelect?.(part ? part.part : null)
  }

  pickAt(x: number, y: number): string | null {
    const w = this.opts.canvas.clientWidth || 1
    const h = this.opts.canvas.clientHeight || 1
    const ray = new THREE.Raycaster()
    ray.setFromCamera(new THREE.Vector2((x / w) * 2 - 1, -(y / h) * 2 + 1), this.camera)
    const targets = this.parts.filter((p) => !this.hidden.has(p.part.id as string)).flatMap((p) => p.meshes)
    const hit = ray.intersectObjects(targets, true).find((i) => !(i.object instanceof THREE.LineSegments) && this.clipKeeps(i.point))
    const id = hit ? ((hit.object.userData.partId as string | undefined) ?? null) : null
    this.select(id)
    return id
  }

  private clipKeeps(point: THREE.Vector3): boolean {
    return !this.cut || this.plane.distanceToPoint(point) >= 0
  }

  hide(id: string): void {
    this.hidden.add(id)
    const p = this.partById(id)
    p?.meshes.forEach((m) => (m.visible = false))
    if (this.selected === id) this.select(null)
    this.world.renderer.shadowMap.needsUpdate = true
    this.wake()
  }

  showAll(): void {
    this.hidden.clear()
    this.parts.forEach((p) => p.meshes.forEach((m) => (m.visible = true)))
    this.world.renderer.shadowMap.needsUpdate = true
    this.wake()
  }

  remove(id: string): void {
    const p = this.partById(id)
    if (!p) return
    if (this.selected === id) this.select(null)
    p.meshes.forEach((m) => m.removeFromParent())
    disposeParts([p])
    this.parts = this.parts.filter((q) => q !== p)
    this.labels.get(id)?.el.remove()
    this.labels.delete(id)
    this.outlines.delete(id)
    this.focus.delete(id)
    this.world.renderer.shadowMap.needsUpdate = true
    this.wake()
  }

  // A described part gets a new material; a file's part keeps its own.
  recolor(id: string, colour: string, material?: string): void {
    const p = this.partById(id)
    const mesh = p?.meshes[0] as THREE.Mesh | undefined
    if (!p || !mesh?.isMesh || p.part.material === 'glb') return
    const old = p.materials[0]
    const fresh = presetMaterial(material ?? (p.part.material as string), colour, (old.userData.side as THREE.Side) ?? THREE.FrontSide)
    mesh.material = fresh
    p.materials = [fresh]
    p.part = { ...p.part, color: colour, material: material ?? p.part.material }
    old.dispose()
    if (this.cut) this.setCut(this.cut)
    this.wake()
  }

  // Clips the model across its box at `at` along the axis, keeping the lower side.
  setCut(cut: Cut | null): void {
    this.cut = cut ? { axis: cut.axis, at: Math.min(1, Math.max(0, cut.at)) } : null
    const box = this.boxOf(this.parts)
    if (this.cut && !box.isEmpty()) {
      const i = ['x', 'y', 'z'].indexOf(this.cut.axis)
      const normal = new THREE.Vector3().setComponent(i, -1)
      const at = box.min.getComponent(i) + this.cut.at * (box.max.getComponent(i) - box.min.getComponent(i))
      this.plane.set(normal, at)
    }
    for (const m of this.allMaterials()) {
      if (m.userData.side === undefined) m.userData.side = m.side
      m.clippingPlanes = this.cut ? [this.plane] : null
      m.clipShadows = true
      m.side = this.cut ? THREE.DoubleSide : (m.userData.side as THREE.Side)
      m.needsUpdate = true
    }
    this.world.renderer.shadowMap.needsUpdate = true
    this.opts.onCut?.(this.cut)
    this.wake()
  }

  private allMaterials(): PartMaterial[] {
    return this.parts.flatMap((p) => p.materials) as PartMaterial[]
  }

  rotateBy(azimuth: number, polar: number): void {
    const offset = this.camera.position.clone().sub(this.controls.target)
    const s = new THREE.Spherical().setFromVector3(offset)
    s.theta += azimuth
    s.phi = Math.min(MAX_POLAR, Math.max(MIN_POLAR, s.phi + polar))
    this.camera.position.copy(this.controls.target).add(new THREE.Vector3().setFromSpherical(s))
    this.userMoved = true
    this.wake()
  }

  zoomBy(factor: number): void {
    const f = Math.min(3, Math.max(0.3, factor))
    const offset = this.camera.position
      .clone()
      .sub(this.controls.target)
      .multiplyScalar(1 / f)
    this.camera.position.copy(this.controls.target).add(offset)
    this.userMoved = true
    this.wake()
  }

  reset(): void {
    this.explodeTarget = 0
    this.select(null)
    this.showAll()
    this.setCut(null)
    this.controls.autoRotate = this.autoRotate
    this.userMoved = false
    this.wake()
  }

  // Each step: explode, focus and cut as it says, its line spoken, then a
  // pause that grows with its length.
  async play(steps: JsonObject[], speak: (text: string) => Promise<void>): Promise<void> {
    const seq = ++this.tourSeq
    this.touring = true
    const live = () => seq === this.tourSeq && this.running
    for (let i = 0; i < steps.length && live(); i++) {
      const step = steps[i]
      const started = performance.now()
      this.opts.onStep?.(i, step)
      if (typeof step.explode === 'number') this.setExplode(step.explode)
      this.setFocus(Array.isArray(step.focus) ? (step.focus as string[]) : [])
      this.selected = null
      if (step.cut !== undefined) this.setCut((step.cut as Cut | null) ?? null)
      const say = typeof step.say === 'string' ? step.say : ''
      await speak(say)
      if (!live()) return
      const words = say.split(/\s+/).filter(Boolean).length
      await wait(Math.max(400, Math.max(2600, words * 330 + 900) - (performance.now() - started)))
    }
    if (!live()) return
    this.touring = false
    this.setFocus([])
    this.opts.onStep?.(-1, null)
  }

  stop(): void {
    this.tourSeq++
    this.touring = false
  }

  get isTouring(): boolean {
    return this.touring
  }

  wake(): void {
    this.lastWake = performance.now()
    this.needsFrame = true
  }

  dispose(): void {
    this.running = false
    this.stop()
    cancelAnimationFrame(this.raf)
    clearTimeout(this.idleTimer)
    clearTimeout(this.resizeTimer)
    this.observers.forEach((o) => o.disconnect())
    this.controls.dispose()
    this.clearModel()
    this.world.dispose()
  }

  // ---- outlines of focused parts ----

  private refreshOutlines(): void {
    for (const [id, lines] of this.outlines) {
      if (this.focus.has(id)) continue
      lines.forEach((l) => {
        l.removeFromParent()
        l.geometry.dispose()
        ;(l.material as THREE.Material).dispose()
      })
      this.outlines.delete(id)
    }
    for (const id of this.focus) {
      const p = this.partById(id)
      if (!p || p.instanced || this.outlines.has(id)) continue
      const meshes: THREE.Mesh[] = []
      p.meshes.forEach((root) => root.traverse((o) => (o as THREE.Mesh).isMesh && meshes.push(o as THREE.Mesh)))
      const vertices = meshes.reduce((n, m) => n + (m.geometry.attributes.position?.count ?? 0), 0)
      if (vertices > 60000) continue
      this.outlines.set(
        id,
        meshes.map((m) => {
          const line = new THREE.LineSegments(
            new THREE.EdgesGeometry(m.geometry, 28),
            new THREE.LineBasicMaterial({ color: OUTLINE, transparent: true }),
          )
          line.raycast = () => undefined
          m.add(line)
          return line
        }),
      )
    }
  }

  // ---- the drawing loop ----

  private frame(now: number): void {
    if (!this.running) return
    const paused = (window as { __qevPaused?: boolean }).__qevPaused === true
    if (document.hidden || paused || !this.visible) {
      this.idleTimer = setTimeout(() => {
        this.raf = requestAnimationFrame((t) => this.frame(t))
      }, 500)
      return
    }
    const dt = Math.min(0.1, this.lastFrame ? (now - this.lastFrame) / 1000 : 1 / 60)
    this.lastFrame = now
    this.checkSpeed(dt)
    if (this.controls.autoRotate && now - this.lastWake > 12000) this.controls.autoRotate = false
    const moving = this.easeExplode(dt)
    this.paintParts(now, dt)
    if (!this.userMoved) this.frameCamera(dt)
    this.controls.update(dt)
    if (this.shouldDraw(now, moving)) {
      this.placeLabels(now)
      this.world.renderer.render(this.world.scene, this.camera)
      this.needsFrame = false
    }
    this.raf = requestAnimationFrame((t) => this.frame(t))
  }

  private checkSpeed(dt: number): void {
    this.frames++
    this.avgFrame = this.avgFrame * 0.95 + dt * 0.05
    if (this.lite || this.frames < 120 || this.avgFrame <= 1 / 30) return
    // A slow machine: fewer pixels, plain see-through, cheaper shadows.
    this.lite = true
    this.world.renderer.setPixelRatio(1)
    this.world.renderer.shadowMap.type = THREE.PCFShadowMap
    for (const m of this.allMaterials()) {
      if (m.userData.clear !== true) continue
      const phys = m as unknown as THREE.MeshPhysicalMaterial
      phys.transmission = 0
      phys.opacity = 0.35
      phys.transparent = true
      phys.needsUpdate = true
    }
  }

  private easeExplode(dt: number): boolean {
    const gap = this.explodeTarget - this.explode
    if (Math.abs(gap) < 1e-4) {
      if (gap !== 0) this.explode = this.explodeTarget
      else return false
    } else {
      this.explode += gap * (1 - Math.exp(-4 * dt))
    }
    this.parts.forEach((p) => applyExplode(p, this.explode))
    this.world.renderer.shadowMap.needsUpdate = true
    return true
  }

  private paintParts(now: number, dt: number): void {
    const focusing = this.focus.size > 0
    const pulse = 0.5 + 0.5 * Math.sin(now / 260)
    const ease = 1 - Math.exp(-8 * dt)
    for (const p of this.parts) {
      const id = p.part.id as string
      const focused = this.focus.has(id)
      for (const m of p.materials as PartMaterial[]) {
        if (m.userData.baseOpacity === undefined) this.rememberLook(m)
        const target = focusing && !focused ? 0.14 : (m.userData.baseOpacity as number)
        if (Math.abs(m.opacity - target) > 0.002) {
          m.opacity += (target - m.opacity) * ease
          this.needsFrame = true
        } else m.opacity = target
        const dim = m.opacity < (m.userData.baseOpacity as number) - 0.001
        const wantTransparent = dim || (m.userData.baseTransparent as boolean)
        if (m.transparent !== wantTransparent) {
          m.transparent = wantTransparent
          m.needsUpdate = true
        }
        m.depthWrite = !dim && (m.userData.baseDepthWrite as boolean)
        if (m.emissive && p.part.material !== 'emissive') {
          if (focused) m.emissive.copy(GLOW)
          else m.emissive.copy(m.userData.baseEmissive as THREE.Color)
          m.emissiveIntensity = focused ? 0.05 + 0.12 * pulse : (m.userData.baseGlow as number)
        }
      }
      for (const line of this.outlines.get(id) ?? []) (line.material as THREE.LineBasicMaterial).opacity = 0.55 + 0.35 * pulse
    }
  }

  private rememberLook(m: PartMaterial): void {
    m.userData.baseOpacity = m.opacity
    m.userData.baseTransparent = m.transparent
    m.userData.baseDepthWrite = m.depthWrite
    m.userData.baseEmissive = m.emissive ? m.emissive.clone() : new THREE.Color(0)
    m.userData.baseGlow = m.emissiveIntensity ?? 1
  }

  // The camera follows the model as it comes apart and turns to what is focused.
  private frameCamera(dt: number): void {
    const k = Math.min(1, this.explode)
    const centre = this.whole.centre.clone().lerp(this.exploded.centre, k)
    let size = this.whole.size + (this.exploded.size - this.whole.size) * k
    let target = centre
    if (this.focus.size > 0) {
      const fit = this.fitOf(this.parts.filter((p) => this.focus.has(p.part.id as string)))
      target = fit.centre.clone().lerp(centre, 0.25)
      size = Math.max(1.15 * fit.size, 0.4 * this.whole.size)
    }
    const ease = 1 - Math.exp(-5 * dt)
    const distance = size * (2.2 + 0.5 * this.explode) + 0.4
    const offset = this.camera.position.clone().sub(this.controls.target)
    const current = offset.length()
    this.controls.target.lerp(target, ease)
    offset.setLength(current + (distance - current) * ease)
    this.camera.position.copy(this.controls.target).add(offset)
    if (Math.abs(distance - current) > 1e-3 || this.controls.target.distanceTo(target) > 1e-3) this.needsFrame = true
  }

  private shouldDraw(now: number, moving: boolean): boolean {
    const sinceWake = now - this.lastWake
    return (
      this.needsFrame ||
      moving ||
      this.focus.size > 0 ||
      this.touring ||
      this.controls.autoRotate ||
      sinceWake < 1500 ||
      (sinceWake < 14000 && now - this.lastControl < 600)
    )
  }
}
