// Every page-storage access goes through here: storage that cannot be read or
// written behaves as empty and is never reported.
export function readKey(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null
  } catch {
    return null
  }
}

export function writeKey(key: string, value: string): boolean {
  try {
    globalThis.localStorage.setItem(key, value)
    return true
  } catch {
    return false
  }
}

export function removeKey(key: string): void {
  try {
    globalThis.localStorage.removeItem(key)
  } catch {
    return
  }
}

export function storageReadable(): boolean {
  try {
    globalThis.localStorage.getItem('qev.probe')
    return true
  } catch {
    return false
  }
}

export function readJson(key: string): unknown {
  const text = readKey(key)
  if (text === null) return null
  try {
    return JSON.parse(text)
  } catch {
    return null
  }
}
