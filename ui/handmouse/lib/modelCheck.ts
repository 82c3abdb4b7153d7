// The hand model comes from the server: before the runtime parses it, it must
// look like the model bundle (a zip holding the two hand networks) and stay small.
export const MODEL_MAX_BYTES = 32 * 1024 * 1024
const PARTS = ['hand_detector.tflite', 'hand_landmarks_detector.tflite']

function contains(bytes: Uint8Array, text: string): boolean {
  const needle = new TextEncoder().encode(text)
  outer: for (let i = 0; i + needle.length <= bytes.length; i++) {
    for (let j = 0; j < needle.length; j++) if (bytes[i + j] !== needle[j]) continue outer
    return true
  }
  return false
}

// The reason the bytes are refused, or null when they pass.
export function modelProblem(bytes: Uint8Array): string | null {
  if (bytes.length > MODEL_MAX_BYTES) return 'the hand model is too large'
  if (bytes.length < 4 || bytes[0] !== 0x50 || bytes[1] !== 0x4b || bytes[2] !== 3 || bytes[3] !== 4) {
    return 'the hand model is not a model bundle'
  }
  const missing = PARTS.find((p) => !contains(bytes, p))
  return missing ? `the hand model lacks ${missing}` : null
}
