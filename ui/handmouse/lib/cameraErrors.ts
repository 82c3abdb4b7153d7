// What the window says when the camera or the tracking cannot start.
export const CAMERA_TEXTS = {
  blocked: 'Camera blocked: allow Mentovo to use the camera in your system’s privacy settings, then try again.',
  busy: 'Another app is using the camera. Close it and try again.',
  missing: 'No camera found. Turn on the laptop camera or plug in a webcam.',
  phone: 'The phone camera cannot be used on this computer. Use the laptop camera instead.',
  other: 'The camera could not start. Try again.',
}

export function cameraErrorText(err: unknown): string {
  const name = err instanceof Error || (err && typeof err === 'object') ? String((err as { name?: unknown }).name ?? '') : ''
  const message = err instanceof Error ? err.message : String((err as { message?: unknown })?.message ?? err ?? '')
  const m = message.toLowerCase()
  if (name === 'NotAllowedError' || m.includes('permission')) return CAMERA_TEXTS.blocked
  if (name === 'NotReadableError' || m.includes('in use') || m.includes('could not start')) return CAMERA_TEXTS.busy
  if (['NoCamera', 'VirtualOnly', 'NotFoundError'].includes(name) || m.includes('notfound')) return CAMERA_TEXTS.missing
  // The download's own message names what failed.
  if (name === 'Download') return message
  if (name === 'PhoneLink') return CAMERA_TEXTS.phone
  return CAMERA_TEXTS.other
}
