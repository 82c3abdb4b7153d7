// Opens the laptop camera, passing over virtual cameras (screen-recording and
// phone-bridge drivers) when a real one exists.
import { TrackerError } from './trackerError'

const VIRTUAL = ['obs', 'virtual', 'elgato', 'broadcast', 'snap camera', 'manycam', 'xsplit', 'droidcam', 'iriun', 'camo']

export interface CameraDevices {
  enumerateDevices(): Promise<MediaDeviceInfo[]>
  getUserMedia(c: MediaStreamConstraints): Promise<MediaStream>
}

export function isVirtualCamera(label: string): boolean {
  const l = label.toLowerCase()
  return VIRTUAL.some((v) => l.includes(v))
}

async function videoInputs(media: CameraDevices): Promise<MediaDeviceInfo[]> {
  try {
    return (await media.enumerateDevices()).filter((d) => d.kind === 'videoinput')
  } catch {
    return []
  }
}

const realCamera = (d: MediaDeviceInfo) => d.label !== '' && !isVirtualCamera(d.label)

function request(media: CameraDevices, deviceId: string | null): Promise<MediaStream> {
  const size = { width: { ideal: 640 }, height: { ideal: 480 }, frameRate: { ideal: 60 } }
  const which = deviceId ? { deviceId: { exact: deviceId } } : { facingMode: 'user' }
  return media.getUserMedia({ audio: false, video: { ...which, ...size } })
}

export async function openLaptopCamera(media: CameraDevices): Promise<MediaStream> {
  const inputs = await videoInputs(media)
  if (inputs.length === 0) throw new TrackerError('NoCamera', 'No camera found')
  // Labels stay empty until the camera was allowed once: then the front camera is asked for.
  const chosen = inputs.find(realCamera)?.deviceId ?? null
  try {
    return await request(media, chosen)
  } catch (first) {
    const again = await videoInputs(media)
    const other = again.find((d) => realCamera(d) && d.deviceId !== chosen)
    if (other) return request(media, other.deviceId)
    if (again.length > 0 && again.every((d) => isVirtualCamera(d.label))) {
      throw new TrackerError('VirtualOnly', 'Only a virtual camera: ' + again.map((d) => d.label).join(', '))
    }
    throw first
  }
}
