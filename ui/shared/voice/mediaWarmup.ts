// WebKitGTK starts its media engine on the page's own thread the first time
// the page asks anything of media; with the engine's plugin cache missing or
// stale (a first run, an updated plugin) that start scans every plugin and
// holds the page for seconds. Asked while the splash shows, the wait falls
// where nobody types, not on the first spoken answer with the next question
// half typed.

export interface MediaProbe {
  canPlayType(type: string): string
}

export function warmMediaEngine(make: () => MediaProbe = () => new Audio()): void {
  try {
    make().canPlayType('audio/mpeg')
  } catch {
    // No media engine here: there is nothing to start early.
  }
}
