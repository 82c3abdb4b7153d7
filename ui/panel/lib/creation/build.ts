import { xmlText } from './clean'
import {
  MIME,
  creationKinds,
  isCreationKind,
  type CertificateContent,
  type DocContent,
  type SheetContent,
  type SlidesContent,
} from './kinds'

export interface BuiltFile {
  bytes: Uint8Array
  ext: string
  mime: string
}

type PdfVariant = 'report' | 'worksheet' | 'notes'

// Whatever the record's origin (a kept result made under older rules too),
// no character that XML forbids reaches a file.
function xmlSafe(value: unknown): unknown {
  if (typeof value === 'string') return xmlText(value)
  if (Array.isArray(value)) return value.map(xmlSafe)
  if (typeof value === 'object' && value !== null) {
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, xmlSafe(v)]))
  }
  return value
}

// Each format's library is its own chunk, fetched the first time it is used.
async function bytesFor(kind: string, record: unknown): Promise<Uint8Array> {
  if (kind === 'pdf-certificate') return (await import('./builders/certificate')).makeCertificate(record as CertificateContent)
  if (kind === 'pptx') return (await import('./builders/slides')).makeSlides(record as SlidesContent)
  if (kind === 'docx') return (await import('./builders/docx')).makeDocx(record as DocContent)
  if (kind === 'xlsx') return (await import('./builders/xlsx')).makeXlsx(record as SheetContent)
  return (await import('./builders/pdf')).makePdf(record as DocContent, kind.slice(4) as PdfVariant)
}

export async function buildCreationFile(kind: string, record: unknown): Promise<BuiltFile> {
  if (!isCreationKind(kind)) throw new Error('Unknown kind')
  const ext = creationKinds[kind].ext
  return { bytes: await bytesFor(kind, xmlSafe(record)), ext, mime: MIME[ext] }
}

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = ''
  for (let i = 0; i < bytes.length; i += 32768) binary += String.fromCharCode(...bytes.subarray(i, i + 32768))
  return btoa(binary)
}
