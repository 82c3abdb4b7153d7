// The cards of the gesture guide, per scheme and place.
import type { HandScheme } from './handSettings'

export type GuidePose = 'open' | 'point' | 'pinch' | 'midpinch' | 'ringpinch' | 'three' | 'two' | 'fist' | 'thumb' | 'palm'
export type GuideMotion = 'move' | 'hold' | 'tap' | 'updown' | 'trail' | 'swipe' | 'apart' | 'loop' | 'timed'

export interface GuideCard {
  pose: GuidePose
  motion: GuideMotion
  twoHands?: boolean
  name: string
  meaning: string
}

const card = (pose: GuidePose, motion: GuideMotion, name: string, meaning: string, twoHands = false): GuideCard => ({
  pose,
  motion,
  name,
  meaning,
  twoHands,
})

const SIMPLE: GuideCard[] = [
  card('open', 'move', 'Show your open hand', 'The cursor follows your palm. Move slowly; it stays steady.'),
  card('open', 'hold', 'Hold still for 1 second', 'Click. A ring fills up while you hold, then it clicks (you can change this below).'),
  card('fist', 'move', 'Make a fist and move', 'Drag. On the whiteboard: move things or turn a 3D model. Open your hand to let go.'),
  card('two', 'updown', 'Peace sign ✌️, move up or down', 'Scroll. Hold the peace sign still for 1 second to right click.'),
  card('open', 'apart', 'Both palms open', 'Spread your hands to zoom in, bring them together to zoom out.', true),
  card('fist', 'timed', 'Both fists for 1 second', 'On the computer: keyboard on or off. Point at a key and hold still to type it.', true),
]

const TALK = card(
  'ringpinch',
  'timed',
  'Hold thumb + ring finger',
  'Talk to Mentovo while you hold it, like holding the mic key. Let go to send.',
)
const ZOOM = card('open', 'apart', 'Both palms open', 'Spread your hands to zoom in, bring them together to zoom out.', true)

const CLASSIC_DESKTOP: GuideCard[] = [
  card('point', 'hold', 'One finger', 'Move the mouse. Hold still for half a second to click.'),
  card('pinch', 'tap', 'Pinch thumb + index', 'Left click. Pinch twice quickly to double click. Pinch, hold and move to drag.'),
  card('midpinch', 'tap', 'Tap thumb + middle', 'Right click.'),
  card('three', 'updown', 'Three fingers', 'Scroll: move your hand up or down (or sideways), like on a touchpad.'),
  card('two', 'trail', 'Two fingers', 'Laser pointer on your screen, for presenting.'),
  card('open', 'swipe', 'Swipe an open hand', 'Up or down scrolls a page. Left or right goes back or forward.'),
  card('open', 'apart', 'Both palms open', 'Zoom the page in or out.', true),
  TALK,
  card('point', 'loop', 'Draw a circle in the air', 'Circle anything on screen and Mentovo explains it.'),
  card('thumb', 'updown', 'Thumbs up or down', 'Approve or refuse a step when Mentovo asks before doing something for you.'),
  card('palm', 'hold', 'Hold your palm still', 'Stop: Mentovo stops talking or working at once.'),
  card('fist', 'timed', 'Fist for 1 second', 'Pause or resume hand control. Your mouse and keyboard always keep working.'),
]

const CLASSIC_BOARD: GuideCard[] = [
  card('point', 'hold', 'One finger', 'Move the cursor. Hold still for half a second to tap or select (a ring fills up).'),
  card('pinch', 'tap', 'Pinch thumb + index', 'Left click (tap). Pinch twice quickly to double click: zoom into a model, edit text.'),
  card('midpinch', 'tap', 'Tap thumb + middle', 'Right click: a menu for what you point at (explain, break down in 3D, delete…).'),
  card('three', 'updown', 'Three fingers', 'Scroll: move your hand and the board moves with it.'),
  card('two', 'trail', 'Two fingers', 'Laser pointer. Point at anything while you explain it.'),
  card('pinch', 'move', 'Pinch and move', 'Grab: move a drawing, turn a 3D model, or drag the board.'),
  card('pinch', 'apart', 'Pinch with both hands', 'Over a 3D model: pull it apart into its parts. Anywhere else: zoom.', true),
  ZOOM,
  card('open', 'swipe', 'Swipe an open hand', 'Move around the board. Over slides: next or previous slide.'),
  TALK,
  card('point', 'loop', 'Draw a circle in the air', 'Explain the part of the board you circled.'),
  card('thumb', 'updown', 'Thumbs up or down', 'Answer yes or no when Mentovo asks before doing something.'),
  card('palm', 'hold', 'Hold your palm still', 'Stop: Mentovo stops talking or working.'),
  card('fist', 'timed', 'Fist for 1 second', 'Pause or resume your hands. Fist again to carry on.'),
]

export function guideCards(scheme: HandScheme, mode: 'board' | 'desktop'): GuideCard[] {
  if (scheme === 'simple') return SIMPLE
  return mode === 'desktop' ? CLASSIC_DESKTOP : CLASSIC_BOARD
}

// How each pose holds its fingers (index, middle, ring, little) and its thumb.
export type FingerState = 'up' | 'bent' | 'down'
export type ThumbState = 'out' | 'up' | 'tucked' | 'pinch-index' | 'pinch-middle' | 'pinch-ring'

export const POSE_SHAPES: Record<GuidePose, { fingers: FingerState[]; thumb: ThumbState }> = {
  open: { fingers: ['up', 'up', 'up', 'up'], thumb: 'out' },
  palm: { fingers: ['up', 'up', 'up', 'up'], thumb: 'out' },
  point: { fingers: ['up', 'down', 'down', 'down'], thumb: 'tucked' },
  pinch: { fingers: ['bent', 'up', 'up', 'up'], thumb: 'pinch-index' },
  midpinch: { fingers: ['up', 'bent', 'up', 'up'], thumb: 'pinch-middle' },
  ringpinch: { fingers: ['up', 'up', 'bent', 'up'], thumb: 'pinch-ring' },
  three: { fingers: ['up', 'up', 'up', 'down'], thumb: 'tucked' },
  two: { fingers: ['up', 'up', 'down', 'down'], thumb: 'tucked' },
  fist: { fingers: ['down', 'down', 'down', 'down'], thumb: 'tucked' },
  thumb: { fingers: ['down', 'down', 'down', 'down'], thumb: 'up' },
}
