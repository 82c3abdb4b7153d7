// The built-in figures: each a small assembly of plain solids about one unit
// across, in the object's colour, a dark body colour and a glowing accent.
// Some figures move by themselves (`spin` pieces turn, the heart beats).

import * as THREE from 'three'

export type Role = 'body' | 'dark' | 'accent' | 'metal' | 'clear' | 'white'
type Axis = 'x' | 'y' | 'z'

// A solid: kind, its dimensions, where it sits, its colour role, rotation (rad).
type Solid =
  | ['box', [number, number, number], V3, Role, V3?]
  | ['sphere', [number, number?, number?, number?], V3, Role, V3?]
  | ['cyl', [number, number, number], V3, Role, V3?]
  | ['cone', [number, number], V3, Role, V3?]
  | ['torus', [number, number], V3, Role, V3?]
  | ['capsule', [number, number], V3, Role, V3?]
type V3 = [number, number, number]

// A group of solids that turns about its axis by itself.
interface Spinner {
  spin: Axis
  speed: number
  at: V3
  solids: Solid[]
}
type Piece = Solid | Spinner

const X: V3 = [Math.PI / 2, 0, 0]
const Z: V3 = [0, 0, Math.PI / 2]

const ring = (count: number, make: (a: number) => Solid): Solid[] =>
  Array.from({ length: count }, (_, i) => make((i / count) * Math.PI * 2))

const blades = (count: number, r: number, role: Role): Solid[] =>
  ring(count, (a) => ['box', [0.08, r, 0.02], [Math.sin(a) * r * 0.55, Math.cos(a) * r * 0.55, 0], role, [0.35, 0, -a]])

const RECIPES: Record<string, Piece[]> = {
  box: [['box', [0.9, 0.9, 0.9], [0, 0, 0], 'body']],
  sphere: [['sphere', [0.5], [0, 0, 0], 'body']],
  planet: [
    ['sphere', [0.5], [0, 0, 0], 'body'],
    ['torus', [0.75, 0.03], [0, 0, 0], 'accent', [1.3, 0.2, 0]],
  ],
  cylinder: [['cyl', [0.4, 0.4, 1], [0, 0, 0], 'body']],
  cone: [['cone', [0.45, 1], [0, 0, 0], 'body']],
  pyramid: [['cone', [0.6, 1], [0, 0, 0], 'body', [0, Math.PI / 4, 0]]],
  torus: [['torus', [0.4, 0.14], [0, 0, 0], 'body', X]],
  capsule: [['capsule', [0.3, 0.6], [0, 0, 0], 'body']],
  plane: [['box', [1.4, 0.04, 1], [0, 0, 0], 'body']],
  laptop: [
    ['box', [1.3, 0.06, 0.9], [0, -0.3, 0], 'body'],
    ['box', [1.3, 0.85, 0.05], [0, 0.12, -0.43], 'dark', [-0.22, 0, 0]],
    ['box', [1.18, 0.73, 0.01], [0, 0.13, -0.4], 'accent', [-0.22, 0, 0]],
  ],
  phone: [
    ['box', [0.5, 1, 0.08], [0, 0, 0], 'dark'],
    ['box', [0.44, 0.88, 0.01], [0, 0, 0.045], 'accent'],
  ],
  monitor: [
    ['box', [1.4, 0.85, 0.06], [0, 0.2, 0], 'dark'],
    ['box', [1.3, 0.75, 0.01], [0, 0.2, 0.035], 'accent'],
    ['box', [0.1, 0.4, 0.1], [0, -0.4, 0], 'body'],
    ['box', [0.6, 0.04, 0.35], [0, -0.6, 0], 'body'],
  ],
  server: [
    ['box', [0.7, 1.2, 0.7], [0, 0, 0], 'dark'],
    ...[-0.35, 0, 0.35].map((y): Solid => ['box', [0.6, 0.06, 0.01], [0, y, 0.355], 'accent']),
  ],
  database: [0.35, 0, -0.35].map((y): Solid => ['cyl', [0.5, 0.5, 0.3], [0, y, 0], y === 0.35 ? 'accent' : 'body']),
  cloud: [
    ['sphere', [0.35], [-0.3, 0, 0], 'body'],
    ['sphere', [0.45], [0.1, 0.15, 0], 'body'],
    ['sphere', [0.3], [0.45, -0.05, 0], 'body'],
  ],
  router: [
    ['box', [1, 0.2, 0.6], [0, -0.2, 0], 'dark'],
    ['cyl', [0.025, 0.025, 0.6], [-0.35, 0.2, -0.2], 'body'],
    ['cyl', [0.025, 0.025, 0.6], [0.35, 0.2, -0.2], 'body'],
    ['box', [0.6, 0.03, 0.01], [0, -0.2, 0.305], 'accent'],
  ],
  person: [
    ['sphere', [0.2], [0, 0.55, 0], 'body'],
    ['capsule', [0.22, 0.5], [0, -0.05, 0], 'body'],
    ['box', [0.5, 0.06, 0.3], [0, -0.55, 0], 'dark'],
  ],
  house: [
    ['box', [0.9, 0.7, 0.8], [0, -0.15, 0], 'body'],
    ['cone', [0.75, 0.5], [0, 0.45, 0], 'dark', [0, Math.PI / 4, 0]],
    ['box', [0.2, 0.35, 0.01], [0, -0.32, 0.405], 'accent'],
  ],
  car: [
    ['box', [1.3, 0.3, 0.6], [0, -0.15, 0], 'body'],
    ['box', [0.7, 0.25, 0.55], [-0.05, 0.12, 0], 'dark'],
    ...[-0.4, 0.4].flatMap((x): Solid[] => [
      ['cyl', [0.15, 0.15, 0.08], [x, -0.32, 0.3], 'dark', X],
      ['cyl', [0.15, 0.15, 0.08], [x, -0.32, -0.3], 'dark', X],
    ]),
  ],
  gear: [
    {
      spin: 'y',
      speed: 0.8,
      at: [0, 0, 0],
      solids: [
        ['cyl', [0.4, 0.4, 0.15], [0, 0, 0], 'body'],
        ...ring(12, (a): Solid => ['box', [0.14, 0.15, 0.14], [Math.sin(a) * 0.45, 0, Math.cos(a) * 0.45], 'body', [0, a, 0]]),
        ['cyl', [0.1, 0.1, 0.17], [0, 0, 0], 'dark'],
      ],
    },
  ],
  chip: [
    ['box', [0.8, 0.1, 0.8], [0, 0, 0], 'dark'],
    ['box', [0.4, 0.02, 0.4], [0, 0.06, 0], 'accent'],
    ...ring(8, (a): Solid => ['box', [0.06, 0.03, 0.2], [Math.sin(a) * 0.48, 0, Math.cos(a) * 0.48], 'metal', [0, a, 0]]),
  ],
  book: [
    ['box', [0.8, 1, 0.2], [0, 0, 0], 'body'],
    ['box', [0.74, 0.94, 0.16], [0.04, 0, 0], 'clear'],
  ],
  battery: [
    ['cyl', [0.25, 0.25, 0.9], [0, 0, 0], 'body'],
    ['cyl', [0.1, 0.1, 0.1], [0, 0.5, 0], 'metal'],
    ['cyl', [0.255, 0.255, 0.25], [0, 0.25, 0], 'accent'],
  ],
  bulb: [
    ['sphere', [0.35], [0, 0.15, 0], 'accent'],
    ['cyl', [0.15, 0.15, 0.3], [0, -0.3, 0], 'metal'],
  ],
  tree: [
    ['cyl', [0.1, 0.12, 0.6], [0, -0.4, 0], 'dark'],
    ['cone', [0.45, 0.9], [0, 0.3, 0], 'body'],
  ],
  factory: [
    ['box', [1.2, 0.6, 0.7], [0, -0.2, 0], 'body'],
    ['cyl', [0.1, 0.12, 0.8], [0.4, 0.4, 0], 'dark'],
    ['box', [0.8, 0.1, 0.01], [-0.1, -0.2, 0.355], 'accent'],
  ],
  sun: [
    ['sphere', [0.5], [0, 0, 0], 'accent'],
    ...ring(8, (a): Solid => ['cone', [0.08, 0.25], [Math.sin(a) * 0.68, Math.cos(a) * 0.68, 0], 'accent', [0, 0, -a]]),
  ],
  atom: [
    ['sphere', [0.18], [0, 0, 0], 'accent'],
    ...[1.6, 2.0, 2.4].map((speed, i): Spinner => ({
      spin: 'z',
      speed,
      at: [0, 0, 0],
      solids: [
        ['torus', [0.55, 0.015], [0, 0, 0], 'body', [Math.PI / 2, (i * Math.PI) / 3, 0]],
        ['sphere', [0.06], [0.55, 0, 0], 'accent', [0, (i * Math.PI) / 3, 0]],
      ],
    })),
  ],
  fan: [
    ['cyl', [0.42, 0.48, 0.08], [0, -0.9, 0], 'dark'],
    ['cyl', [0.05, 0.05, 0.75], [0, -0.5, 0], 'metal'],
    ['cyl', [0.17, 0.2, 0.32], [0, 0, -0.12], 'body', X],
    {
      spin: 'z',
      speed: 9,
      at: [0, 0, 0.1],
      solids: [
        ['sphere', [0.09], [0, 0, 0], 'dark'],
        ...ring(4, (a): Solid => ['sphere', [0.2, 0.9, 2.1, 0.12], [Math.sin(a) * 0.36, Math.cos(a) * 0.36, 0], 'body', [0.35, 0, -a]]),
      ],
    },
    ['torus', [0.82, 0.018], [0, 0, -0.02], 'metal'],
    ['torus', [0.82, 0.018], [0, 0, 0.22], 'metal'],
    ...Array.from({ length: 12 }, (_, i): Solid => ['box', [0.012, 1.62, 0.012], [0, 0, 0.1], 'metal', [0, 0, (i / 12) * Math.PI]]),
  ],
  propeller: [{ spin: 'z', speed: 8, at: [0, 0, 0], solids: [['sphere', [0.12], [0, 0, 0], 'dark'], ...blades(3, 0.9, 'body')] }],
  turbine: [
    ['cyl', [0.5, 0.5, 0.6], [0, 0, 0], 'clear', Z],
    ...[-0.15, 0.15].map((x): Spinner => ({
      spin: 'x',
      speed: 6,
      at: [x, 0, 0],
      solids: ring(10, (a): Solid => ['box', [0.04, 0.4, 0.1], [0, Math.cos(a) * 0.25, Math.sin(a) * 0.25], 'body', [a, 0, 0]]),
    })),
  ],
  combustion: [
    ['cyl', [0.4, 0.4, 1], [0, 0, 0], 'clear', Z],
    ['capsule', [0.18, 0.5], [0, 0, 0], 'accent', Z],
  ],
  nozzle: [['cyl', [0.25, 0.45, 0.8], [0, 0, 0], 'metal', Z]],
  jet_engine: [
    ['cyl', [0.45, 0.4, 1.4], [0, 0, 0], 'clear', Z],
    {
      spin: 'x',
      speed: 8,
      at: [0.55, 0, 0],
      solids: [
        ['cone', [0.12, 0.2], [0, 0, 0], 'dark', [0, 0, -Math.PI / 2]],
        ...ring(12, (a): Solid => ['box', [0.03, 0.36, 0.1], [0, Math.cos(a) * 0.22, Math.sin(a) * 0.22], 'body', [a, 0, 0]]),
      ],
    },
    ['cyl', [0.2, 0.3, 0.5], [-0.55, 0, 0], 'accent', Z],
  ],
  wind_turbine: [
    ['cyl', [0.04, 0.07, 1.6], [0, -0.3, 0], 'metal'],
    ['capsule', [0.08, 0.2], [0, 0.5, 0.05], 'body', X],
    { spin: 'z', speed: 1.5, at: [0, 0.5, 0.2], solids: blades(3, 0.8, 'body') },
  ],
  rocket: [
    ['cyl', [0.2, 0.2, 1], [0, 0, 0], 'body'],
    ['cone', [0.2, 0.35], [0, 0.67, 0], 'dark'],
    ...ring(3, (a): Solid => ['box', [0.02, 0.3, 0.25], [Math.sin(a) * 0.22, -0.4, Math.cos(a) * 0.22], 'dark', [0, a, 0]]),
    ['cone', [0.12, 0.25], [0, -0.62, 0], 'accent', [Math.PI, 0, 0]],
  ],
  airplane: [
    ['capsule', [0.12, 1.1], [0, 0, 0], 'body', Z],
    ['box', [0.3, 0.03, 1.6], [0.05, 0, 0], 'body'],
    ['box', [0.2, 0.3, 0.03], [-0.6, 0.15, 0], 'dark'],
  ],
  heart: [
    ['sphere', [0.3], [-0.18, 0.1, 0], 'body'],
    ['sphere', [0.3], [0.18, 0.1, 0], 'body'],
    ['cone', [0.42, 0.6], [0, -0.3, 0], 'body', [Math.PI, 0, 0]],
  ],
  brain: [
    ['sphere', [0.45, 1.2, 0.85, 1], [0, 0, 0], 'body'],
    ['box', [0.01, 0.5, 0.9], [0, 0.15, 0], 'dark'],
  ],
  lungs: [
    ['sphere', [0.3, 0.8, 1.4, 0.7], [-0.25, 0, 0], 'body'],
    ['sphere', [0.3, 0.8, 1.4, 0.7], [0.25, 0, 0], 'body'],
    ['cyl', [0.05, 0.05, 0.5], [0, 0.45, 0], 'dark'],
  ],
  cell: [
    ['sphere', [0.5], [0, 0, 0], 'clear'],
    ['sphere', [0.18], [0.1, 0.05, 0], 'accent'],
  ],
  molecule: [
    ['sphere', [0.22], [0, 0, 0], 'body'],
    ['sphere', [0.15], [0.45, 0.2, 0], 'accent'],
    ['sphere', [0.15], [-0.45, 0.2, 0], 'accent'],
    ['cyl', [0.03, 0.03, 0.45], [0.22, 0.1, 0], 'metal', [0, 0, 1.15]],
    ['cyl', [0.03, 0.03, 0.45], [-0.22, 0.1, 0], 'metal', [0, 0, -1.15]],
  ],
  dna: [
    {
      spin: 'y',
      speed: 0.8,
      at: [0, 0, 0],
      solids: Array.from({ length: 10 }, (_, i): Solid[] => {
        const a = i * 0.6
        const y = -0.6 + i * 0.13
        return [
          ['sphere', [0.06], [Math.cos(a) * 0.3, y, Math.sin(a) * 0.3], 'body'],
          ['sphere', [0.06], [-Math.cos(a) * 0.3, y, -Math.sin(a) * 0.3], 'accent'],
          ['box', [0.6, 0.02, 0.02], [0, y, 0], 'metal', [0, -a, 0]],
        ]
      }).flat(),
    },
  ],
  solar_panel: [
    ['box', [1.2, 0.04, 0.8], [0, 0.1, 0], 'accent', [-0.5, 0, 0]],
    ['cyl', [0.04, 0.04, 0.5], [0, -0.3, 0], 'metal'],
  ],
  magnet: [
    ['torus', [0.4, 0.12], [0, 0.1, 0], 'body', [0, 0, 0]],
    ['box', [0.24, 0.2, 0.24], [-0.4, -0.1, 0], 'metal'],
    ['box', [0.24, 0.2, 0.24], [0.4, -0.1, 0], 'metal'],
  ],
  wheel: [
    {
      spin: 'z',
      speed: 2,
      at: [0, 0, 0],
      solids: [
        ['torus', [0.4, 0.12], [0, 0, 0], 'dark'],
        ['cyl', [0.1, 0.1, 0.15], [0, 0, 0], 'metal', X],
        ...ring(5, (a): Solid => ['box', [0.04, 0.4, 0.04], [Math.sin(a) * 0.2, Math.cos(a) * 0.2, 0], 'metal', [0, 0, -a]]),
      ],
    },
  ],
  pump: [
    ['cyl', [0.35, 0.35, 0.5], [0, 0, 0], 'body', X],
    ['cyl', [0.08, 0.08, 0.5], [0.4, 0, 0], 'metal', Z],
    ['cyl', [0.08, 0.08, 0.4], [0, 0.4, 0], 'metal'],
  ],
  pipe: [
    ['cyl', [0.12, 0.12, 1.4], [0, 0, 0], 'metal', Z],
    ['torus', [0.14, 0.03], [0.6, 0, 0], 'body', [0, Math.PI / 2, 0]],
    ['torus', [0.14, 0.03], [-0.6, 0, 0], 'body', [0, Math.PI / 2, 0]],
  ],
  tank: [
    ['capsule', [0.4, 0.6], [0, 0, 0], 'body'],
    ['cyl', [0.41, 0.41, 0.08], [0, 0, 0], 'accent'],
  ],
  speaker: [
    ['box', [0.6, 1, 0.5], [0, 0, 0], 'dark'],
    ['cyl', [0.2, 0.2, 0.02], [0, -0.15, 0.25], 'body', X],
    ['cyl', [0.09, 0.09, 0.02], [0, 0.28, 0.25], 'accent', X],
  ],
  microphone: [
    ['sphere', [0.2], [0, 0.4, 0], 'metal'],
    ['cyl', [0.08, 0.06, 0.6], [0, -0.05, 0], 'dark'],
    ['torus', [0.04, 0.01], [0, 0.15, 0], 'accent'],
  ],
  camera: [
    ['box', [0.9, 0.6, 0.4], [0, 0, 0], 'dark'],
    ['cyl', [0.22, 0.22, 0.3], [0, 0, 0.3], 'body', X],
    ['cyl', [0.15, 0.15, 0.01], [0, 0, 0.46], 'accent', X],
  ],
  keyboard: [
    ['box', [1.3, 0.08, 0.5], [0, 0, 0], 'dark'],
    ...Array.from({ length: 3 }, (_, r): Solid => ['box', [1.1, 0.03, 0.1], [0, 0.055, -0.14 + r * 0.14], 'body']),
  ],
  satellite: [
    ['box', [0.4, 0.4, 0.4], [0, 0, 0], 'metal'],
    ['box', [0.7, 0.02, 0.35], [-0.6, 0, 0], 'accent'],
    ['box', [0.7, 0.02, 0.35], [0.6, 0, 0], 'accent'],
    ['cone', [0.15, 0.15], [0, 0.28, 0], 'body', [Math.PI, 0, 0]],
  ],
  tower: [
    ['cone', [0.35, 1.6], [0, -0.1, 0], 'metal'],
    ['sphere', [0.07], [0, 0.75, 0], 'accent'],
  ],
  building: [
    ['box', [0.7, 1.5, 0.7], [0, 0, 0], 'body'],
    ...[-0.4, 0, 0.4].map((y): Solid => ['box', [0.6, 0.1, 0.01], [0, y, 0.355], 'accent']),
  ],
  bank: [
    ['box', [1.2, 0.1, 0.7], [0, -0.55, 0], 'body'],
    ...[-0.4, -0.13, 0.13, 0.4].map((x): Solid => ['cyl', [0.06, 0.06, 0.8], [x, -0.1, 0.2], 'white']),
    ['cone', [0.75, 0.35], [0, 0.47, 0], 'body', [0, Math.PI / 4, 0]],
  ],
  coin: [{ spin: 'y', speed: 1.4, at: [0, 0, 0], solids: [['cyl', [0.45, 0.45, 0.08], [0, 0, 0], 'accent', X]] }],
  cash: [
    ['box', [1, 0.05, 0.5], [0, 0, 0], 'body'],
    ['box', [1, 0.05, 0.5], [0.05, 0.06, 0.02], 'body'],
    ['cyl', [0.1, 0.1, 0.01], [0.05, 0.09, 0.02], 'accent'],
  ],
  cart: [
    ['box', [0.9, 0.45, 0.6], [0, 0, 0], 'clear'],
    ['box', [0.04, 0.4, 0.04], [-0.5, 0.3, 0], 'metal', [0, 0, 0.3]],
    ['sphere', [0.08], [-0.3, -0.35, 0.25], 'dark'],
    ['sphere', [0.08], [0.3, -0.35, 0.25], 'dark'],
  ],
  package: [
    ['box', [0.8, 0.6, 0.6], [0, 0, 0], 'body'],
    ['box', [0.82, 0.1, 0.62], [0, 0.2, 0], 'dark'],
  ],
  truck: [
    ['box', [0.9, 0.6, 0.6], [-0.2, 0, 0], 'body'],
    ['box', [0.4, 0.45, 0.58], [0.5, -0.07, 0], 'dark'],
    ...[-0.45, 0.5].map((x): Solid => ['cyl', [0.14, 0.14, 0.65], [x, -0.35, 0], 'dark', X]),
  ],
  ship: [
    ['box', [1.4, 0.3, 0.5], [0, -0.2, 0], 'body'],
    ['box', [0.5, 0.35, 0.4], [-0.2, 0.12, 0], 'dark'],
    ['cyl', [0.06, 0.08, 0.3], [0.1, 0.45, 0], 'accent'],
  ],
  train: [
    ['box', [1.4, 0.5, 0.5], [0, 0, 0], 'body'],
    ['box', [1.3, 0.12, 0.51], [0, 0.08, 0], 'accent'],
    ...[-0.45, 0, 0.45].map((x): Solid => ['cyl', [0.12, 0.12, 0.55], [x, -0.3, 0], 'dark', X]),
  ],
  plant: [
    ['cyl', [0.25, 0.18, 0.35], [0, -0.45, 0], 'dark'],
    ['cyl', [0.03, 0.03, 0.6], [0, 0, 0], 'body'],
    ...ring(5, (a): Solid => ['sphere', [0.14, 1, 0.3, 1.6], [Math.sin(a) * 0.18, 0.3, Math.cos(a) * 0.18], 'body', [0.6, a, 0]]),
    ['sphere', [0.1], [0, 0.35, 0], 'accent'],
  ],
  drop: [
    ['sphere', [0.35], [0, -0.1, 0], 'clear'],
    ['cone', [0.33, 0.5], [0, 0.32, 0], 'clear'],
  ],
  fire: [
    ['cone', [0.35, 0.9], [0, 0, 0], 'accent'],
    ['cone', [0.2, 0.55], [0, -0.1, 0.1], 'white'],
  ],
  eye: [
    ['sphere', [0.45], [0, 0, 0], 'white'],
    ['sphere', [0.2], [0, 0, 0.32], 'body'],
    ['sphere', [0.09], [0, 0, 0.45], 'dark'],
  ],
  flask: [
    ['sphere', [0.4], [0, -0.2, 0], 'clear'],
    ['cyl', [0.1, 0.1, 0.5], [0, 0.35, 0], 'clear'],
    ['sphere', [0.3], [0, -0.3, 0], 'accent'],
  ],
  motor: [
    ['cyl', [0.35, 0.35, 0.8], [0, 0, 0], 'body', Z],
    {
      spin: 'x',
      speed: 6,
      at: [0.5, 0, 0],
      solids: [
        ['cyl', [0.05, 0.05, 0.3], [0, 0, 0], 'metal', Z],
        ['box', [0.02, 0.2, 0.05], [0.1, 0, 0], 'accent'],
      ],
    },
  ],
  clock: [
    ['cyl', [0.5, 0.5, 0.1], [0, 0, 0], 'body', X],
    ['cyl', [0.45, 0.45, 0.01], [0, 0, 0.055], 'white', X],
    { spin: 'z', speed: -1, at: [0, 0, 0.07], solids: [['box', [0.03, 0.35, 0.01], [0, 0.15, 0], 'dark']] },
  ],
  lock: [
    ['box', [0.7, 0.6, 0.3], [0, -0.15, 0], 'body'],
    ['torus', [0.25, 0.06], [0, 0.2, 0], 'metal'],
    ['cyl', [0.06, 0.06, 0.02], [0, -0.1, 0.16], 'dark', X],
  ],
}

const DARK = '#161A33'
const METAL = '#CFD6E6'

function material(role: Role, colour: THREE.Color): THREE.MeshPhysicalMaterial {
  const m = new THREE.MeshPhysicalMaterial({ roughness: 0.42, metalness: 0.08, clearcoat: 0.25, clearcoatRoughness: 0.35 })
  m.emissive = colour.clone()
  m.emissiveIntensity = 0
  if (role === 'body') m.color = colour.clone()
  if (role === 'dark') m.color = new THREE.Color(DARK)
  if (role === 'metal') Object.assign(m, { color: new THREE.Color(METAL), metalness: 0.8, roughness: 0.3 })
  if (role === 'white') m.color = new THREE.Color('#E8ECF5')
  if (role === 'accent') {
    m.color = colour.clone()
    m.emissiveIntensity = 0.9
    m.userData.glow = 0.9
  }
  if (role === 'clear') Object.assign(m, { color: colour.clone(), transparent: true, opacity: 0.35, depthWrite: false })
  return m
}

function geometry(solid: Solid): THREE.BufferGeometry {
  switch (solid[0]) {
    case 'box':
      return new THREE.BoxGeometry(...solid[1])
    case 'sphere': {
      const [r, sx = 1, sy = 1, sz = 1] = solid[1]
      return new THREE.SphereGeometry(r, 32, 20).scale(sx, sy, sz)
    }
    case 'cyl':
      return new THREE.CylinderGeometry(solid[1][0], solid[1][1], solid[1][2], 32)
    case 'cone':
      return new THREE.ConeGeometry(solid[1][0], solid[1][1], 32)
    case 'torus':
      return new THREE.TorusGeometry(solid[1][0], solid[1][1], 16, 64)
    case 'capsule':
      return new THREE.CapsuleGeometry(solid[1][0], solid[1][1], 8, 16)
  }
}

function mesh(solid: Solid, colour: THREE.Color): THREE.Mesh {
  const m = new THREE.Mesh(geometry(solid), material(solid[3], colour))
  m.position.set(...solid[2])
  if (solid[4]) m.rotation.set(...solid[4])
  m.castShadow = solid[3] !== 'clear'
  m.receiveShadow = true
  return m
}

export interface Moving {
  node: THREE.Object3D
  axis: Axis
  speed: number
}

export interface BuiltFigure {
  group: THREE.Group
  moving: Moving[]
  beats: boolean
}

export function buildFigure(name: string, colourHex: string): BuiltFigure {
  const colour = new THREE.Color(colourHex)
  const group = new THREE.Group()
  const moving: Moving[] = []
  for (const piece of RECIPES[name] ?? RECIPES.box) {
    if (Array.isArray(piece)) {
      group.add(mesh(piece, colour))
      continue
    }
    const spinner = new THREE.Group()
    spinner.position.set(...piece.at)
    piece.solids.forEach((s) => spinner.add(mesh(s, colour)))
    group.add(spinner)
    moving.push({ node: spinner, axis: piece.spin, speed: piece.speed })
  }
  return { group, moving, beats: name === 'heart' }
}

export const FIGURE_RECIPES = Object.keys(RECIPES)
