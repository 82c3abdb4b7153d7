// The browser side of reading files: decks, PDFs and pictures as pictures.

import type { Readers } from './files'
import { pdfPages } from './pdf'
import { deckTitle, readSlides } from './pptx'
import { paintSlide } from './slidePaint'

// A picture kept as a JPEG whose longer side is at most 1600 pixels.
async function picture(file: Blob): Promise<{ src: string; w: number; h: number }> {
  const bitmap = await createImageBitmap(file)
  try {
    const k = Math.min(1, 1600 / Math.max(bitmap.width, bitmap.height))
    const canvas = document.createElement('canvas')
    canvas.width = Math.max(1, Math.round(bitmap.width * k))
    canvas.height = Math.max(1, Math.round(bitmap.height * k))
    canvas.getContext('2d')!.drawImage(bitmap, 0, 0, canvas.width, canvas.height)
    return { src: canvas.toDataURL('image/jpeg', 0.88), w: bitmap.width, h: bitmap.height }
  } finally {
    bitmap.close()
  }
}

export async function pptxToSlides(file: File, progress: (n: number, total: number) => void): Promise<{ title: string; slides: string[] }> {
  const slides = await readSlides(new Uint8Array(await file.arrayBuffer()))
  const pictures: string[] = []
  for (const slide of slides) {
    pictures.push(await paintSlide(slide))
    progress(slide.n, slide.total)
  }
  return { title: deckTitle(slides, file.name), slides: pictures }
}

export const browserReaders: Readers = {
  deck: pptxToSlides,
  pdf: async (file, progress) => pdfPages(await file.arrayBuffer(), progress),
  picture,
}
