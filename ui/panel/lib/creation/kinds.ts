export type CreationKind = 'pdf-report' | 'pdf-worksheet' | 'pdf-notes' | 'pdf-certificate' | 'pptx' | 'docx' | 'xlsx'
export type Shape = 'doc' | 'cert' | 'slides' | 'sheet'

export interface KindInfo {
  label: string
  ext: 'pdf' | 'pptx' | 'docx' | 'xlsx'
  shape: Shape
}

export const MIME = {
  pdf: 'application/pdf',
  pptx: 'application/vnd.openxmlformats-officedocument.presentationml.presentation',
  docx: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  xlsx: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
} as const

export const creationKinds: Record<CreationKind, KindInfo> = {
  'pdf-report': { label: 'PDF report', ext: 'pdf', shape: 'doc' },
  'pdf-worksheet': { label: 'PDF worksheet', ext: 'pdf', shape: 'doc' },
  'pdf-notes': { label: 'PDF notes', ext: 'pdf', shape: 'doc' },
  'pdf-certificate': { label: 'PDF certificate', ext: 'pdf', shape: 'cert' },
  pptx: { label: 'Slides (.pptx)', ext: 'pptx', shape: 'slides' },
  docx: { label: 'Word (.docx)', ext: 'docx', shape: 'doc' },
  xlsx: { label: 'Excel (.xlsx)', ext: 'xlsx', shape: 'sheet' },
}

export function isCreationKind(kind: unknown): kind is CreationKind {
  return typeof kind === 'string' && Object.prototype.hasOwnProperty.call(creationKinds, kind)
}

export const contentLimits = {
  sections: 30,
  paragraphs: 20,
  bullets: 30,
  questions: 40,
  tableColumns: 12,
  tableRows: 100,
  slides: 40,
  slideBullets: 8,
  sheetColumns: 26,
  sheetRows: 500,
} as const

export interface TableContent {
  columns: string[]
  rows: string[][]
}

export interface Section {
  heading: string
  paragraphs: string[]
  bullets: string[]
  questions: string[]
  table: TableContent | null
}

export interface DocContent {
  title: string
  subtitle: string
  sections: Section[]
}

export type Cell = number | boolean | string | { f: string }

export interface SheetContent {
  title: string
  columns: string[]
  rows: Cell[][]
}

export interface Slide {
  title: string
  bullets: string[]
  notes: string
}

export interface SlidesContent {
  title: string
  subtitle: string
  slides: Slide[]
}

export interface CertificateContent {
  title: string
  recipient: string
  achievement: string
  date: string
  issuer: string
}

export type CreationRecord = DocContent | SheetContent | SlidesContent | CertificateContent
