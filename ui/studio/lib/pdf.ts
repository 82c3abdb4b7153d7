// PDF pages as JPEG pictures, read with pdf.js in its own worker (served
// from the program's pages). pdf.js never evaluates code from the file.

import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url'

export const MAX_PDF_PAGES = 60

export interface PdfPage {
  src: string
  w: number
  h: number
}

export async function pdfPages(data: ArrayBuffer, progress: (n: number, total: number) => void): Promise<PdfPage[]> {
  const pdfjs = await import('pdfjs-dist')
  pdfjs.GlobalWorkerOptions.workerSrc = workerUrl
  const doc = await pdfjs.getDocument({ data: new Uint8Array(data), isEvalSupported: false, enableXfa: false }).promise
  try {
    const total = Math.min(doc.numPages, MAX_PDF_PAGES)
    const scale = total > 1 ? 1.35 : 1.6
    const pages: PdfPage[] = []
    for (let n = 1; n <= total; n++) {
      const page = await doc.getPage(n)
      const viewport = page.getViewport({ scale })
      const canvas = document.createElement('canvas')
      canvas.width = Math.ceil(viewport.width)
      canvas.height = Math.ceil(viewport.height)
      await page.render({ canvas, canvasContext: canvas.getContext('2d')!, viewport }).promise
      pages.push({ src: canvas.toDataURL('image/jpeg', 0.84), w: canvas.width, h: canvas.height })
      page.cleanup()
      if (total > 1) progress(n, total)
    }
    return pages
  } finally {
    void doc.destroy()
  }
}
