// The Voice tab's texts and its microphone test. The test records in the
// type the recorder really supports (Linux web views record MP4 audio, not
// WebM) and sends that type along.

import { bytesToBase64, plainType } from '../../../shared/voice/mic'
import { micErrorText } from '../../../shared/voice/micTexts'
import { DEFAULT_SERVER_VOICE, SERVER_PREFIX, isNatural } from '../../../shared/voice/speech'

export const MAX_COMPUTER_VOICES = 14
export const CHOSEN_LINE = "Hi, I'm Mentovo. This is how I'll sound."
export const PREVIEW_LINE = "Hi, I'm Mentovo by KARV. Let's learn something together."
export const MIC_TEST_IDLE = 'Checks the mic and dictation end to end.'
export const MIC_TEST_ASK = 'Say something for 3 seconds…'
export const MIC_TEST_NOTHING = "I didn't catch anything. Check the microphone in your desktop’s Settings › Sound."
const TEST_MS = 3000
const TYPES = ['audio/webm;codecs=opus', 'audio/webm']

export function speedText(rate: number): string {
  return `${rate.toFixed(2).replace(/0$/, '')}x · slower to learn, faster to save time`
}

export function voiceLabel(name: string): string {
  return name
    .replace(/^Microsoft\s+/, '')
    .replace(/\s*Online \(Natural\)\s*/, ' ')
    .replace(/\s*-\s*English.*$/, '')
    .trim()
}

export function firstPart(description: string): string {
  return description.split(' · ')[0]
}

// The server voice shown as chosen: an empty preference is Thalia.
export function chosenServerVoice(pref: string): string {
  if (pref === '') return DEFAULT_SERVER_VOICE
  return pref.startsWith(SERVER_PREFIX) ? pref.slice(SERVER_PREFIX.length) : ''
}

export interface ComputerVoice {
  name: string
  label: string
  natural: boolean
}

export function computerVoices(english: readonly SpeechSynthesisVoice[]): ComputerVoice[] {
  return english.slice(0, MAX_COMPUTER_VOICES).map((v) => ({ name: v.name, label: voiceLabel(v.name), natural: isNatural(v) }))
}

export function micTestMessage(heard: string): string {
  return heard ? `I heard: “${heard}”` : MIC_TEST_NOTHING
}

export interface MicTestEnv {
  getUserMedia(c: MediaStreamConstraints): Promise<MediaStream>
  isTypeSupported(type: string): boolean
  makeRecorder(stream: MediaStream, options?: MediaRecorderOptions): MediaRecorder
  wait(ms: number): Promise<void>
  transcribe(args: { audio: string; mime: string; seconds: number }): Promise<unknown>
}

// Three seconds recorded without processing, then transcribed: the message to show.
export async function runMicTest(env: MicTestEnv): Promise<string> {
  let stream: MediaStream | null = null
  try {
    stream = await env.getUserMedia({ audio: true })
    const type = TYPES.find((t) => env.isTypeSupported(t))
    const rec = type ? env.makeRecorder(stream, { mimeType: type }) : env.makeRecorder(stream)
    const chunks: Blob[] = []
    rec.ondataavailable = (e) => {
      if (e.data && e.data.size > 0) chunks.push(e.data)
    }
    const stopped = new Promise<void>((resolve) => rec.addEventListener('stop', () => resolve(), { once: true }))
    rec.start()
    await env.wait(TEST_MS)
    rec.stop()
    await stopped
    stream.getTracks().forEach((t) => t.stop())
    stream = null
    const real = rec.mimeType || chunks[0]?.type || type || 'audio/webm'
    const bytes = new Uint8Array(await new Blob(chunks, { type: real }).arrayBuffer())
    const text = await env.transcribe({ audio: bytesToBase64(bytes), mime: plainType(real), seconds: 3 })
    return micTestMessage(typeof text === 'string' ? text.trim() : '')
  } catch (err) {
    stream?.getTracks().forEach((t) => t.stop())
    return micErrorText(err)
  }
}
