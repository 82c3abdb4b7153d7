// The hand landmarker behind a small interface, so tests can script hands.
// The vision runtime ships with the pages; only the model comes from the server.
import { FilesetResolver, HandLandmarker } from '@mediapipe/tasks-vision'
import type { Landmark } from './handFeatures'
import { modelProblem, MODEL_MAX_BYTES } from './modelCheck'
import { messageOf, TrackerError } from './trackerError'
import { throughProgram } from '../../shared/bridge/serverFiles'

export interface DetectedHands {
  landmarks: Landmark[][]
  worldLandmarks: Landmark[][]
  handedness: Array<Array<{ categoryName: string }>>
}

export interface Landmarker {
  detect(video: HTMLVideoElement, nowMs: number): DetectedHands
  close(): void
}

export type LandmarkerLoader = (base: string) => Promise<Landmarker>

async function fetchModel(base: string): Promise<Uint8Array> {
  const reply = await fetch(throughProgram(`${base}/hands/hand_landmarker.task`, base), { credentials: 'omit', cache: 'no-cache' })
  if (!reply.ok) throw new Error(`the hand model answered ${reply.status}`)
  const declared = Number(reply.headers.get('content-length') ?? 0)
  if (declared > MODEL_MAX_BYTES) throw new Error('the hand model is too large')
  const bytes = new Uint8Array(await reply.arrayBuffer())
  const problem = modelProblem(bytes)
  if (problem) throw new Error(problem)
  return bytes
}

function options(model: Uint8Array, delegate: 'GPU' | 'CPU') {
  return {
    baseOptions: { modelAssetBuffer: model, delegate },
    runningMode: 'VIDEO' as const,
    numHands: 2,
    minHandDetectionConfidence: 0.5,
    minHandPresenceConfidence: 0.45,
    minTrackingConfidence: 0.4,
  }
}

export const loadHandLandmarker: LandmarkerLoader = async (base) => {
  let model: Uint8Array
  let files: Awaited<ReturnType<typeof FilesetResolver.forVisionTasks>>
  try {
    files = await FilesetResolver.forVisionTasks(new URL('hands', document.baseURI).href.replace(/\/$/, ''))
    model = await fetchModel(base)
  } catch (err) {
    throw new TrackerError('Download', 'Hand tracking files could not load: ' + messageOf(err))
  }
  let marker: HandLandmarker
  try {
    marker = await HandLandmarker.createFromOptions(files, options(model, 'GPU'))
  } catch {
    marker = await HandLandmarker.createFromOptions(files, options(model, 'CPU'))
  }
  return {
    detect: (video, nowMs) => {
      const r = marker.detectForVideo(video, nowMs)
      return { landmarks: r.landmarks, worldLandmarks: r.worldLandmarks, handedness: r.handedness }
    },
    close: () => marker.close(),
  }
}
