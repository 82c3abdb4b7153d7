// Sends the hand's calls strictly one after another. Cursor moves merge: a
// move still waiting takes the newest point instead of queueing another, so
// the cursor never lags behind a backlog.
export interface QueuedCall {
  args: Record<string, unknown>
  merge: boolean
}

export class CallQueue {
  private waiting: QueuedCall[] = []
  private busy = false
  private drainedWaiters: Array<() => void> = []

  constructor(private readonly send: (args: Record<string, unknown>) => Promise<unknown>) {}

  push(args: Record<string, unknown>, merge = false): void {
    const mergeInto = merge ? this.waiting.find((c) => c.merge) : undefined
    if (mergeInto) mergeInto.args = args
    else this.waiting.push({ args, merge })
    void this.pump()
  }

  // Resolves once every call queued so far has been answered.
  drained(): Promise<void> {
    if (!this.busy && this.waiting.length === 0) return Promise.resolve()
    return new Promise((r) => this.drainedWaiters.push(r))
  }

  private async pump(): Promise<void> {
    if (this.busy) return
    this.busy = true
    for (let call = this.waiting.shift(); call; call = this.waiting.shift()) {
      // A failed call counts as done; the hand goes on.
      await this.send(call.args).catch(() => false)
    }
    this.busy = false
    this.drainedWaiters.splice(0).forEach((r) => r())
  }
}
