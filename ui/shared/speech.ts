// The least of the speech engine the panel needs: the system voice through
// speechSynthesis, sentence feeding, and the interruption record.
const CUT_WINDOW_MS = 120_000

export function speakableText(text: string): string {
  return text
    .replace(/```[\s\S]*?(```|$)/g, ' ')
    .replace(/https?:\/\/\S+/g, 'the link')
    .replace(/^\s*([-*•]|\d{1,2}[.)])\s+/gm, '')
    .replace(/[*_`#>"“”]/g, '')
    .replace(/\s+/g, ' ')
    .trim()
}

export function takeSentences(buffer: string): { sentences: string[]; rest: string } {
  const sentences: string[] = []
  let rest = buffer
  const re = /[.!?]+(?=\s)/g
  let from = 0
  let m: RegExpExecArray | null
  while ((m = re.exec(buffer))) {
    const end = m.index + m[0].length
    const piece = buffer.slice(from, end).trim()
    if (piece.length > 2) {
      sentences.push(piece)
      from = end
    }
  }
  rest = buffer.slice(from)
  return { sentences, rest }
}

export interface SpeechEngine {
  on: boolean
  pref: string
  readonly speaking: boolean
  say(text: string, opts?: { interrupt?: boolean }): void
  feed(piece: string): void
  flush(): void
  stop(): void
  interrupt(): { said: string; unsaid: string } | null
  takeCut(): string
  // Windows that speak in turn (see voiceEtiquette.ts): a yielding engine
  // says nothing while another window speaks; onbusy hears each change.
  yieldToOthers?: boolean
  othersSpeaking?: () => boolean
  onbusy?: ((busy: boolean) => void) | null
}

export function createSpeech(now: () => number = () => Date.now()): SpeechEngine {
  let buffer = ''
  let queue: string[] = []
  let said: string[] = []
  let current: string | null = null
  let cut: { said: string; unsaid: string; at: number } | null = null
  let busy = false

  function setBusy(now: boolean): void {
    if (busy === now) return
    busy = now
    engine.onbusy?.(now)
  }

  const synth = (): SpeechSynthesis | null => (typeof speechSynthesis !== 'undefined' ? speechSynthesis : null)

  function pump(): void {
    const s = synth()
    if (current !== null) return
    // Without a voice nothing will ever be said.
    if (!s) queue = []
    const next = queue.shift()
    if (!s || next === undefined) {
      setBusy(false)
      return
    }
    current = next
    try {
      const u = new SpeechSynthesisUtterance(next)
      const voice = s.getVoices().find((v) => v.name === engine.pref)
      if (voice) u.voice = voice
      const finish = () => {
        if (current === next) {
          said.push(next)
          said = said.slice(-3)
          current = null
          pump()
        }
      }
      u.onend = finish
      u.onerror = finish
      s.speak(u)
    } catch {
      current = null
    }
  }

  function enqueue(text: string): void {
    const clean = speakableText(text)
    if (!engine.on || !clean) return
    if (engine.yieldToOthers && engine.othersSpeaking?.()) return
    queue.push(clean)
    setBusy(true)
    pump()
  }

  const engine: SpeechEngine = {
    on: true,
    pref: '',
    get speaking() {
      return current !== null || queue.length > 0
    },
    say(text, opts) {
      if (opts?.interrupt) engine.stop()
      enqueue(text)
    },
    feed(piece) {
      buffer += piece
      const { sentences, rest } = takeSentences(buffer)
      buffer = rest
      sentences.forEach(enqueue)
    },
    flush() {
      const rest = buffer.trim()
      buffer = ''
      if (rest) enqueue(rest)
    },
    stop() {
      buffer = ''
      queue = []
      current = null
      setBusy(false)
      try {
        synth()?.cancel()
      } catch {
        return
      }
    },
    interrupt() {
      if (!engine.speaking) {
        engine.stop()
        return null
      }
      const record = {
        said: [...said, current ?? ''].join(' ').trim().slice(-600),
        unsaid: [...queue, buffer].join(' ').trim().slice(0, 600),
      }
      cut = { ...record, at: now() }
      engine.stop()
      return record
    },
    takeCut() {
      const c = cut
      cut = null
      if (!c || now() - c.at > CUT_WINDOW_MS) return ''
      return (
        `[I interrupted you. You had said: "${c.said}". You had not yet said: "${c.unsaid}". ` +
        'Answer my new words first; finish the earlier point only if it still matters.]\n\n'
      )
    },
  }
  return engine
}

let shared: SpeechEngine | null = null

// The page's one voice: whatever on the page speaks (narrated scenes, the
// page's own answers) goes through it, so one stop silences the page.
export function pageSpeech(): SpeechEngine {
  shared ??= createSpeech()
  return shared
}
