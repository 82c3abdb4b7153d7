import { describe, expect, it } from 'vitest'
import { openLaptopCamera } from '../../handmouse/lib/camera'
import { CAMERA_TEXTS, cameraErrorText } from '../../handmouse/lib/cameraErrors'
import { modelProblem, MODEL_MAX_BYTES } from '../../handmouse/lib/modelCheck'
import { TrackerError } from '../../handmouse/lib/trackerError'

const cam = (deviceId: string, label: string) => ({ kind: 'videoinput', deviceId, label }) as MediaDeviceInfo

// Cameras that answer in turn: each listing and each request takes the next scripted value.
function devices(listings: MediaDeviceInfo[][], opens: Array<string | Error>) {
  const asked: unknown[] = []
  return {
    asked,
    enumerateDevices: async () => listings.shift() ?? [],
    getUserMedia: async (c: MediaStreamConstraints) => {
      asked.push((c.video as Record<string, unknown>).deviceId ?? (c.video as Record<string, unknown>).facingMode)
      const next = opens.shift()
      if (next instanceof Error || next === undefined) throw next ?? new Error('no more')
      return next as unknown as MediaStream
    },
  }
}

const notReadable = Object.assign(new Error('Could not start video source'), { name: 'NotReadableError' })

describe('laptop camera', () => {
  it('without labels asks for the front camera; after a failure a real labelled one', async () => {
    const d = devices([[cam('a', '')], [cam('v', 'OBS Virtual Camera'), cam('b', 'Integrated Webcam')]], [notReadable, 'stream'])
    expect(await openLaptopCamera(d)).toBe('stream')
    expect(d.asked).toEqual(['user', { exact: 'b' }])
  })

  it('passes over virtual cameras when choosing', async () => {
    const d = devices([[cam('v', 'ManyCam Virtual'), cam('b', 'USB Camera')]], ['stream'])
    await openLaptopCamera(d)
    expect(d.asked).toEqual([{ exact: 'b' }])
  })

  it.each([
    ['no camera at all', [[]], [], 'NoCamera', 'No camera found'],
    [
      'only virtual ones that fail',
      [[cam('v', '')], [cam('v', 'OBS Virtual Camera'), cam('w', 'DroidCam')]],
      [notReadable],
      'VirtualOnly',
      'Only a virtual camera: OBS Virtual Camera, DroidCam',
    ],
    [
      'a real one that fails with nothing else',
      [[cam('b', 'USB Camera')], [cam('b', 'USB Camera')]],
      [notReadable],
      'NotReadableError',
      'Could not start video source',
    ],
  ])('%s fails as %s', async (_, listings, opens, name, message) => {
    const err = await openLaptopCamera(devices(listings as MediaDeviceInfo[][], opens)).catch((e) => e)
    expect(err).toMatchObject({ name, message })
  })
})

describe('camera error texts', () => {
  it.each([
    [Object.assign(new Error('x'), { name: 'NotAllowedError' }), CAMERA_TEXTS.blocked],
    [new Error('Permission denied'), CAMERA_TEXTS.blocked],
    [notReadable, CAMERA_TEXTS.busy],
    [new Error('Device in use'), CAMERA_TEXTS.busy],
    [new TrackerError('VirtualOnly', 'Only a virtual camera: OBS'), CAMERA_TEXTS.missing],
    [Object.assign(new Error('Requested device not found'), { name: 'NotFoundError' }), CAMERA_TEXTS.missing],
    [new TrackerError('Download', 'Hand tracking files could not load: 404'), 'Hand tracking files could not load: 404'],
    [new TrackerError('PhoneLink', 'Phone link unavailable'), CAMERA_TEXTS.phone],
    ['weird', CAMERA_TEXTS.other],
  ])('%s reads %j', (err, text) => expect(cameraErrorText(err)).toBe(text))
})

describe('hand model check', () => {
  const zip = (...names: string[]) => new Uint8Array([0x50, 0x4b, 3, 4, ...new TextEncoder().encode(names.join('\0'))])

  it.each([
    ['a bundle with both networks', zip('hand_detector.tflite', 'hand_landmarks_detector.tflite'), null],
    ['a bundle missing one', zip('hand_detector.tflite'), 'the hand model lacks hand_landmarks_detector.tflite'],
    [
      'an HTML error page',
      new TextEncoder().encode('<html>hand_detector.tflite hand_landmarks_detector.tflite'),
      'the hand model is not a model bundle',
    ],
    ['nothing', new Uint8Array(), 'the hand model is not a model bundle'],
    ['a huge file', new Uint8Array(MODEL_MAX_BYTES + 1), 'the hand model is too large'],
  ])('%s: %s', (_, bytes, problem) => expect(modelProblem(bytes)).toBe(problem))
})
