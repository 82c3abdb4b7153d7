export interface PaintEnv {
  frame: (fn: () => void) => void
  hidden: () => boolean
  soon: (fn: () => void) => void
}

const browser = (): PaintEnv => ({
  frame: (fn) => requestAnimationFrame(() => fn()),
  hidden: () => document.visibilityState === 'hidden',
  soon: (fn) => setTimeout(fn, 50),
})

// Runs fn once, two animation frames after the call. A web view whose window
// is built hidden gets no animation frames until it is shown, and the program
// shows an overlay only once it is ready, so a hidden page goes ahead at once.
export function afterFirstPaint(fn: () => void, env: PaintEnv = browser()): void {
  let done = false
  const once = () => {
    if (done) return
    done = true
    fn()
  }
  env.frame(() => env.frame(once))
  if (env.hidden()) env.soon(once)
}
