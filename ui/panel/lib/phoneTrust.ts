// Which phone the remote may trust. The server keeps the trusted phones and
// signals only theirs; the desktop also refuses a phone forgotten here at
// once, before the server has heard of it, and holds the data channel to
// the session the server signalled: the certificate the peer showed in the
// encrypted handshake must be the one named in the answer.

import { readJson, writeKey } from '../../shared/bridge/storage'

export const FORGOTTEN_KEY = 'qev.phoneForgotten'
const FORGOTTEN_MAX = 50

// Kept in memory too, so a forget holds for this run where storage fails.
const forgotten = new Set<string>()

function stored(): string[] {
  const list = readJson(FORGOTTEN_KEY)
  return Array.isArray(list) ? list.filter((id): id is string => typeof id === 'string') : []
}

export function isForgotten(id: string): boolean {
  return forgotten.has(id) || stored().includes(id)
}

export function markForgotten(id: string): void {
  forgotten.add(id)
  const list = [...stored().filter((x) => x !== id), id].slice(-FORGOTTEN_MAX)
  writeKey(FORGOTTEN_KEY, JSON.stringify(list))
}

export interface Fingerprint {
  algorithm: string
  value: string
}

const normal = (algorithm: string, value: string): Fingerprint => ({
  algorithm: algorithm.toLowerCase(),
  value: value.toUpperCase(),
})

// The one certificate fingerprint a session description names; null when it
// names none or several different ones.
export function sdpFingerprint(sdp: string): Fingerprint | null {
  const found = new Map<string, Fingerprint>()
  for (const line of sdp.split(/\r?\n/)) {
    const m = /^a=fingerprint:(\S+) ([0-9A-Fa-f:]+)\s*$/.exec(line)
    if (m) {
      const f = normal(m[1], m[2])
      found.set(`${f.algorithm} ${f.value}`, f)
    }
  }
  return found.size === 1 ? [...found.values()][0] : null
}

export type StatsReport = { forEach(cb: (stat: Record<string, unknown>) => void): void }

// The fingerprints of the certificates the peer showed on every connected
// transport, from the connection's statistics.
export function peerFingerprints(report: StatsReport): Fingerprint[] {
  const stats = new Map<string, Record<string, unknown>>()
  report.forEach((s) => stats.set(String(s.id), s))
  const out: Fingerprint[] = []
  for (const s of stats.values()) {
    if (s.type !== 'transport' || s.dtlsState !== 'connected') continue
    const cert = stats.get(String(s.remoteCertificateId))
    if (typeof cert?.fingerprint !== 'string' || typeof cert.fingerprintAlgorithm !== 'string') return []
    out.push(normal(cert.fingerprintAlgorithm, cert.fingerprint))
  }
  return out
}

// True only when the peer is connected and every certificate it showed is
// the one the signalled answer names.
export function sameSession(answer: string, report: StatsReport): boolean {
  const named = sdpFingerprint(answer)
  const shown = peerFingerprints(report)
  return named !== null && shown.length > 0 && shown.every((f) => f.algorithm === named.algorithm && f.value === named.value)
}
