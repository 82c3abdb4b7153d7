import { wordsRegex } from './words'

export type Mode = 'auto' | 'teach' | 'draw' | 'think' | 'research' | 'code' | 'do'
export type FileKind = 'pdf-certificate' | 'pdf-worksheet' | 'pptx' | 'xlsx' | 'docx' | 'video' | 'image' | 'pdf-notes' | 'pdf-report'
export type Classified = Exclude<Mode, 'auto'> | FileKind

const CREATE = wordsRegex(
  'make; create; generate; build; write; prepare; design; produce; draft; give me; i need; buat; buatkan; hasilkan; sediakan; reka; tuliskan',
)
const AS_A_FILE = /(?<![\p{L}\p{N}_])as\s+an?\s+(?:pdf|word|excel|slides?|image|video)(?![\p{L}\p{N}_])/iu

// Asking how something is done, in the languages of the lists above.
const HOW_TO = wordsRegex(
  "how do; how does; how did; how can; how could; how should; how would; how will; how to; how is; how are; how many; how much; how long; is there a way to; what's the best way to; whats the best way to; what is the best way to; the best way to; macam mana; bagaimana; bagaimanakah; camne; camana; cara",
)

// A question about how to make something wants an answer, not a file: the
// asking comes before the making ("How do I make a chart in Excel?"), while
// in a request it comes after ("make slides on how to save money").
function asksHowTo(text: string): boolean {
  const how = text.search(HOW_TO)
  if (how < 0) return false
  const making = [text.search(CREATE), text.search(AS_A_FILE)].filter((at) => at >= 0)
  return how < Math.min(...making)
}

const KINDS: [FileKind, RegExp][] = [
  ['pdf-certificate', wordsRegex('certificate; sijil')],
  ['pdf-worksheet', wordsRegex('worksheet; latihan; exercise sheet; lembaran kerja')],
  ['pptx', wordsRegex('slide; slides; slide deck; powerpoint; pptx; presentation; pembentangan')],
  ['xlsx', wordsRegex('excel; spreadsheet; xlsx; hamparan')],
  ['docx', /(?<![\p{L}\p{N}_])(?:word\s+(?:doc|document|file)|docx|letter|surat)(?![\p{L}\p{N}_])/iu],
  ['video', wordsRegex('video; clip; reel')],
  ['image', wordsRegex('image; picture; photo; poster; logo; illustration; wallpaper; gambar')],
  [
    'pdf-notes',
    /(?<![\p{L}\p{N}_])(?:(?:study\s+notes|nota)(?![\p{L}\p{N}_]).*(?<![\p{L}\p{N}_])pdf|pdf(?![\p{L}\p{N}_]).*(?<![\p{L}\p{N}_])(?:notes|nota))(?![\p{L}\p{N}_])/isu,
  ],
  ['pdf-report', wordsRegex('pdf; e-book; ebook; report; laporan')],
]

const POLITE = '(?:(?:please|tolong|can\\s+you|could\\s+you)[\\s,]+)*'
const DO_START = new RegExp(
  '^' +
    POLITE +
    '(?:open(?![\\s-]*(?:source|ended|minded|air|book)(?![\\p{L}\\p{N}_]))' +
    '|close|launch|start|play|click|type|send|install|uninstall|go\\s+to|navigate\\s+to|search\\s+on|search\\s+in' +
    '|search\\s+for(?![\\p{L}\\p{N}_]).*(?<![\\p{L}\\p{N}_])on|fill\\s+in|fill|log\\s+in\\s+to|login\\s+to' +
    '|buka|tutup|mainkan|taip|hantar|pergi\\s+ke)(?![\\p{L}\\p{N}_])',
  'isu',
)
const DO_ANYWHERE =
  /(?<![\p{L}\p{N}_])(?:do\s+it\s+for\s+me|for\s+me\s+in\s+(?:chrome|excel|word|canva|capcut)|take\s+over)(?![\p{L}\p{N}_])/iu

const CODE = wordsRegex(
  'code; coding; python; javascript; typescript; java; c++; c#; html; css; sql; regex; function; script; program; compile; debug; stack trace; error in my code; kod',
)
const RESEARCH = wordsRegex(
  "latest; news; today's; todays; this week; this month; right now; currently; price of; how much is; how much does; who won; stock; weather; search the web; look up; look it up; research; sources; cite; terkini; berita; harga",
)
const YEAR = /(?<![\p{L}\p{N}_])202\d(?![\p{L}\p{N}_])/u
const DRAW = wordsRegex(
  'draw; diagram; sketch; visualise; visualize; in 3d; 3d model; break down; break it down; explain with a picture; explain with a drawing; lukis; rajah',
)
const SHOW_HOW = /(?<![\p{L}\p{N}_])show\s+me\s+how\s.{1,40}?\sworks(?![\p{L}\p{N}_])/iu
const THINK = wordsRegex(
  'should i; decide; decision; pros and cons; which is better; which one is better; compare; vs; help me choose; help me plan; help me decide; plan my; strategy; patut ke; mana lebih baik',
)

export function fileKindOf(text: string): FileKind | null {
  for (const [kind, re] of KINDS) if (re.test(text)) return kind
  return null
}

export function classifyQuestion(raw: string): Classified {
  const text = raw.trim()
  if (Array.from(text).length < 2) return 'teach'
  if ((CREATE.test(text) || AS_A_FILE.test(text)) && !asksHowTo(text)) {
    const kind = fileKindOf(text)
    if (kind) return kind
  }
  if (DO_START.test(text) || DO_ANYWHERE.test(text)) return 'do'
  if (CODE.test(text)) return 'code'
  if (RESEARCH.test(text) || YEAR.test(text)) return 'research'
  if (DRAW.test(text) || SHOW_HOW.test(text)) return 'draw'
  if (THINK.test(text)) return 'think'
  return 'teach'
}

export function isFileKind(value: Classified): value is FileKind {
  return !['teach', 'draw', 'think', 'research', 'code', 'do'].includes(value)
}

const OFFER_NOT_START = new RegExp(
  '^(?:' +
    "what's|whats|what is|what are|what was|what were|who|why|when|which|explain|define|meaning of|apa itu|apa maksud|siapa|kenapa|mengapa|bila"
      .split('|')
      .map((w) => w.replace(/'/g, "'").split(' ').join('\\s+'))
      .join('|') +
    ')(?![\\p{L}\\p{N}_])',
  'iu',
)
const OFFER_HOLDS = wordsRegex(
  'how do i; how can i; how to i; how should i; how to; where do; where can; where is; step; steps; setup; set up; install; create; make; change; fix; turn on; turn off; add; remove; delete; export; send; share; upload; download; format; macam mana; bagaimana; cara; nak buat; tukar; pasang; tetapkan',
)

export interface AskedQuestion {
  text: string
  mode: Mode
  hadFiles: boolean
}

export function qualifiesForDoOffer(q: AskedQuestion | null): boolean {
  if (!q || q.hadFiles) return false
  if (!['teach', 'think', 'draw'].includes(q.mode)) return false
  const text = q.text.trim()
  if (Array.from(text).length > 300) return false
  if (OFFER_NOT_START.test(text)) return false
  return OFFER_HOLDS.test(text)
}
