// Where model files come from: only the configured server (or a file carried
// inside the model as a data URL), so a model's text cannot make the page
// contact another host.

let base = ''

const SECURE_BASE = /^https:\/\/[A-Za-z0-9.-]+(:\d{1,5})?(\/[A-Za-z0-9/_.~-]*)?$/
const LOOPBACK_BASE = /^http:\/\/127\.0\.0\.1:\d{1,5}(\/[A-Za-z0-9/_.~-]*)?$/

// The server base that model files may come from: an https base, or the
// local loopback address with a port, without its trailing '/'.
export function serverBase(url: unknown): string | undefined {
  if (typeof url !== 'string') return undefined
  const trimmed = url.replace(/\/+$/, '')
  return SECURE_BASE.test(trimmed) || LOOPBACK_BASE.test(trimmed) ? trimmed : undefined
}

// The empty text or a server base; anything else leaves the base as it was.
export function setAssetBase(url: unknown): void {
  if (url === '') base = ''
  else base = serverBase(url) ?? base
}

export function assetBase(): string {
  return base
}

function originOf(url: string): string | null {
  try {
    return new URL(url).origin
  } catch {
    return null
  }
}

// The address to fetch a model file from, or null when it points anywhere
// but the server.
export function assetUrl(glb: string): string | null {
  if (glb.startsWith('data:')) return glb
  if (/^[a-z][a-z0-9+.-]*:/i.test(glb)) {
    const origin = originOf(glb)
    return base !== '' && glb.startsWith('https://') && origin !== null && origin === originOf(base) ? glb : null
  }
  if (glb.split('/').includes('..')) return null
  return `${base}/${glb.replace(/^\/+/, '')}`
}
