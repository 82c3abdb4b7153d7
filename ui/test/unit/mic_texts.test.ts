import { describe, expect, it } from 'vitest'
import { MIC_REFUSED, micErrorText } from '../../shared/voice/micTexts'

const named = (name: string, message = 'Invalid constraint') => Object.assign(new Error(message), { name })

describe('microphone errors in plain words', () => {
  it.each([
    ['a refusal', named('NotAllowedError', 'Permission denied'), MIC_REFUSED],
    ['a security refusal', named('SecurityError'), MIC_REFUSED],
    ['no microphone', named('NotFoundError'), 'no microphone it can use'],
    ['a constraint the device cannot meet', named('OverconstrainedError'), 'no microphone it can use'],
    ['a busy device', named('NotReadableError'), 'another program is using it'],
    ['anything else', 'boom', "I can't hear you: the microphone could not be opened."],
  ])('%s', (_, err, words) => {
    const text = micErrorText(err)
    expect(text).toContain(words)
    expect(text).not.toMatch(/Error|constraint/)
  })
})
