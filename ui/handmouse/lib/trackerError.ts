// A start failure with the name the page maps to its message.
export type TrackerErrorName =
  'NoCamera' | 'VirtualOnly' | 'Download' | 'PhoneLink' | 'Cancelled' | 'PhoneTimeout' | 'PhoneNoVideo' | 'BadModel'

export class TrackerError extends Error {
  constructor(name: TrackerErrorName, message: string) {
    super(message)
    this.name = name
  }
}

export const cancelled = () => new TrackerError('Cancelled', 'cancelled')

export function messageOf(err: unknown): string {
  if (err instanceof Error) return err.message
  return typeof err === 'string' ? err : String(err)
}
