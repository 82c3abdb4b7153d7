export interface TourStep {
  target: string | null
  title: string
  malay: string
  text: string
}

export const TOUR: TourStep[] = [
  {
    target: null,
    title: 'Welcome to Mentovo',
    malay: 'Selamat datang. Jom kenal Mentovo dalam satu minit.',
    text: 'A quick tour of the buttons you will use most. You can replay it any time from Settings.',
  },
  {
    target: 'Message',
    title: 'Ask anything',
    malay: 'Tanya apa saja, dalam English atau Bahasa Melayu.',
    text: 'Type a question here and press Enter. Paste a picture straight in if you like.',
  },
  {
    target: 'See my screen',
    title: 'Sees screen',
    malay: 'Mentovo hanya melihat skrin bila anda bertanya.',
    text: 'When this is on, Mentovo can look at your screen to explain it or point at the right button. Banking and password windows are never seen.',
  },
  {
    target: 'Attach files',
    title: 'Attach',
    malay: 'Hantar gambar, video, PDF atau fail.',
    text: 'Add photos, videos, PDFs or text files, then ask about them.',
  },
  {
    target: 'Mode',
    title: 'Modes',
    malay: 'Auto pilih cara terbaik untuk anda.',
    text: 'Auto picks for you. Or choose Ask, Draw, Think, Research, Code or Do it for me.',
  },
  {
    target: 'Talk',
    title: 'Talk',
    malay: 'Tahan Right Ctrl dan bercakap.',
    text: 'Click the mic, or hold the right Ctrl key and speak. Ctrl + Alt + D types what you say in any app.',
  },
  {
    target: 'Helpers',
    title: 'Helpers',
    malay: 'Kerja di belakang tabir.',
    text: 'Helpers do research, writing, plans and files while you keep working.',
  },
  {
    target: 'Hand control',
    title: 'Hands',
    malay: 'Tangan anda jadi tetikus.',
    text: 'Control your computer with your hands through the laptop or phone camera.',
  },
  {
    target: 'Courses',
    title: 'Courses',
    malay: 'Belajar sedikit setiap hari.',
    text: 'Courses in three levels, with quizzes, a daily streak and a certificate.',
  },
  {
    target: 'QevBots',
    title: 'QevBots',
    malay: 'Pasukan bot AI anda sendiri.',
    text: 'Each bot is good at one job. Routines run by themselves while Mentovo is open.',
  },
  {
    target: 'Create',
    title: 'Create',
    malay: 'Hasilkan fail siap guna.',
    text: 'PDF, slides, Word, Excel, images and video from one sentence.',
  },
  {
    target: 'Recorder',
    title: 'Recorder',
    malay: 'Rakam kelas, dapat nota.',
    text: 'Turns classes, meetings and videos into clean notes.',
  },
  {
    target: 'Whiteboard',
    title: 'Whiteboard',
    malay: 'Lukis, 3D dan episod dalam satu papan.',
    text: 'Try “Break down a jet engine in 3D”.',
  },
  {
    target: 'Draw on screen',
    title: 'Draw on screen',
    malay: 'Lukis terus di atas skrin.',
    text: 'Circle anything on your screen (Ctrl + Alt + S) and Mentovo explains that part.',
  },
  {
    target: 'Settings',
    title: 'Settings',
    malay: 'Memori dan Kemahiran Mentovo ada di sini.',
    text: 'Settings holds what Mentovo remembers, your Skills and Record a skill.',
  },
  {
    target: null,
    title: 'You are ready',
    malay: 'Anda sudah sedia. Selamat belajar!',
    text: 'Ctrl + Alt + N opens or hides Mentovo from anywhere. Esc stops an answer.',
  },
]

export interface Rect {
  x: number
  y: number
  w: number
  h: number
}

export interface TourLayout {
  ring: Rect | null
  card: { left: number; top: number; width: number; below: boolean | null }
}

const RING_GAP = 6
const EDGE = 12
const CARD_GAP = 12
const CARD_HEIGHT_GUESS = 220

function visible(r: Rect | null, W: number, H: number): r is Rect {
  return !!r && r.w > 0 && r.h > 0 && r.x + r.w > 0 && r.y + r.h > 0 && r.x < W && r.y < H
}

export function tourLayout(target: Rect | null, W: number, H: number, cardHeight = CARD_HEIGHT_GUESS): TourLayout {
  const width = Math.min(300, W - 24)
  if (!visible(target, W, H)) {
    return { ring: null, card: { left: Math.round((W - width) / 2), top: Math.max(EDGE, H / 2 - 120), width, below: null } }
  }
  const ring = { x: target.x - RING_GAP, y: target.y - RING_GAP, w: target.w + 2 * RING_GAP, h: target.h + 2 * RING_GAP }
  const centreX = target.x + target.w / 2
  const left = Math.min(Math.max(EDGE, centreX - width / 2), W - EDGE - width)
  const below = target.y + target.h / 2 < H / 2
  const rawTop = below ? ring.y + ring.h + CARD_GAP : ring.y - CARD_GAP - cardHeight
  const top = Math.min(Math.max(EDGE, rawTop), Math.max(EDGE, H - EDGE - cardHeight))
  return { ring, card: { left, top, width, below } }
}
