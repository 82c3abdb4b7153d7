// `CourseProgress`: the course store of the panel, in localStorage
// "qev.progress". Failed writes are ignored; the page goes on from memory.
import { readJson, writeKey } from '../../../shared/bridge/storage'
import { passLevel, readProgress, topicKey, type CourseEntry, type PassArgs, type Progress } from '../../lib/courseProgress'

const KEY = 'qev.progress'

export const CourseProgress = {
  read(): Progress {
    return readProgress(readJson(KEY))
  },
  write(progress: Progress): void {
    writeKey(KEY, JSON.stringify(progress))
  },
  key: topicKey,
  entry(topicOrKey: string): CourseEntry | undefined {
    const topics = this.read().topics
    return topics[topicOrKey] ?? topics[topicKey(topicOrKey)]
  },
  pass(args: PassArgs): { key: string; entry: CourseEntry } | null {
    const progress = this.read()
    const result = passLevel(progress, args, new Date(), Math.random)
    if (result) this.write(progress)
    return result
  },
}
