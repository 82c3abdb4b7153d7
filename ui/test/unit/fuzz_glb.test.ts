import { afterAll, describe, expect, it } from 'vitest'
import { assetUrl, setAssetBase } from '../../shared/model/assets'
import { glbNodeLabel } from '../../shared/model/glb'
import { LOOP_TIMEOUT, corpus, mutateBytes, propertyLoop } from './fuzz_loop'

const text = new TextDecoder()
const BASES = ['https://server.example', 'http://127.0.0.1:8731/api']

describe('hostile model addresses and part names', () => {
  afterAll(() => setAssetBase(''))

  it(
    'a model address never leads off the server',
    async () => {
      const seeds = corpus('glb_address')
      await propertyLoop(
        'glb_address',
        seeds,
        (rand, seed) => mutateBytes(rand, seed, seeds),
        (bytes) => {
          const glb = text.decode(bytes)
          for (const base of BASES) {
            setAssetBase(base)
            const url = assetUrl(glb)
            if (url === null || url.startsWith('data:')) continue
            expect(new URL(url).origin).toBe(new URL(base).origin)
          }
        },
      )
    },
    LOOP_TIMEOUT,
  )

  it(
    'a part name becomes a trimmed label without separators',
    async () => {
      const seeds = corpus('glb_address')
      await propertyLoop(
        'glb_node_name',
        seeds,
        (rand, seed) => mutateBytes(rand, seed, seeds),
        (bytes) => {
          const label = glbNodeLabel(text.decode(bytes))
          expect(label).not.toMatch(/[_.-]/)
          expect(label.trim()).toBe(label)
        },
      )
    },
    LOOP_TIMEOUT,
  )
})
