import { cutChars } from '../../../shared/bridge/text'
import { cleanText } from './clean'

// The back end applies its own naming rule again; this one keeps the name
// shown in the preview close to what lands on disk.
export function fileNameFromTitle(title: unknown): string {
  const name = cutChars(
    cleanText(title, 200)
      .replace(/[^\p{L}\p{N} _()-]+/gu, ' ')
      .replace(/\s+/g, ' ')
      .trim(),
    60,
  ).trim()
  return name || 'Mentovo creation'
}
