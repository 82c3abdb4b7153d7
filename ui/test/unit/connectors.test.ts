import { describe, expect, it } from 'vitest'
import {
  CATALOGUE,
  THIS_RUN_ONLY,
  advancedResult,
  advancedServer,
  catalogueResult,
  catalogueServer,
  connectorKey,
  emptyAdvanced,
  matches,
  normalise,
  stateText,
} from '../../panel/lib/connectors'

const entry = (id: string) => CATALOGUE.find((e) => e.id === id)!

describe('connector data', () => {
  it('keeps only well-formed parts of a reply', () => {
    expect(normalise('nope')).toEqual({ servers: [], perms: {}, tools: [], status: [] })
    const d = normalise({
      servers: [{ name: 'a', args: ['x', 1], enabled: true }, 3],
      perms: { 'a.t': 'deny', 'a.u': 1 },
      tools: {},
      status: [{ name: 'a', ok: true }],
    })
    expect(d.servers).toEqual([
      { name: 'a', kind: '', command: '', args: ['x'], url: '', hasHeader: false, hasEnv: false, enabled: true, secretThisRunOnly: false },
    ])
    expect(d.perms).toEqual({ 'a.t': 'deny' })
    expect(d.tools).toEqual([])
  })

  it('names the state of a listed connector', () => {
    const d = normalise({
      servers: [
        { name: 'on', enabled: true },
        { name: 'off', enabled: false },
        { name: 'bad', enabled: true },
        { name: 'new', enabled: true },
      ],
      status: [
        { name: 'on', ok: true },
        { name: 'off', ok: true },
        { name: 'bad', ok: false, error: 'x' },
      ],
    })
    expect(['on', 'off', 'bad', 'new'].map((n) => stateText(d, n))).toEqual(['Connected', 'Off', 'Not reachable', 'Saved'])
  })

  it('searches names and descriptions, ignoring case', () => {
    expect(CATALOGUE.filter((e) => matches(e, 'GMAIL')).map((e) => e.id)).toEqual(['zapier'])
    expect(CATALOGUE.filter((e) => matches(e, 'downloads')).map((e) => e.id)).toEqual(['files'])
  })
})

describe('saving a catalogue entry', () => {
  it('builds the server or says what is missing', () => {
    expect(catalogueServer(entry('notion'), '  ').message).toBe('Paste your notion integration secret first.')
    expect(catalogueServer(entry('zapier'), 'http://localhost:3000/mcp').message).toBe('That should be an https:// address.')
    expect(catalogueServer(entry('zapier'), 'https://a b').message).toBe('That should be an https:// address.')
    expect(catalogueServer(entry('zapier'), ' https://mcp.zapier.com/x ').server).toEqual({
      name: 'zapier',
      enabled: true,
      kind: 'http',
      url: 'https://mcp.zapier.com/x',
    })
    expect(catalogueServer(entry('github'), 'tok').server?.header).toBe('Authorization: Bearer tok')
    expect(catalogueServer(entry('search'), 'k1').server?.env).toBe('BRAVE_API_KEY=k1')
    expect(catalogueServer(entry('memory'), '').server?.args).toEqual(['-y', '@modelcontextprotocol/server-memory'])
  })

  it('reports the outcome', () => {
    const ok = normalise({ status: [{ name: 'notion', ok: true }], tools: [{ server: 'notion' }, { server: 'notion' }, { server: 'x' }] })
    expect(catalogueResult(entry('notion'), ok)).toEqual({ message: 'Notion connected · 2 tools ready', ok: true })
    const bad = normalise({ status: [{ name: 'notion', ok: false, error: 'Could not start npx: No such file or directory' }] })
    expect(catalogueResult(entry('notion'), bad).message).toBe(
      "Notion was saved but didn't connect: Could not start npx: No such file or directory. It needs Node.js (nodejs.org) on this PC.",
    )
    expect(catalogueResult(entry('zapier'), normalise({})).message).toBe(
      "Gmail, Calendar, Sheets + 7,000 apps was saved but didn't connect.",
    )
  })
})

describe('the advanced form', () => {
  it('splits arguments and finds the status under the stored key', () => {
    const f = { ...emptyAdvanced(), name: 'My Server', kind: 'stdio' as const, args: '  -y   @scope/server ' }
    expect(advancedServer(f).args).toEqual(['-y', '@scope/server'])
    expect(connectorKey('My Server')).toBe('myserver')
    expect(advancedResult('My Server', normalise({ status: [{ name: 'myserver', ok: true }], tools: [{ server: 'myserver' }] }))).toBe(
      'Connected · 1 tools',
    )
    expect(advancedResult('My Server', normalise({ status: [{ name: 'myserver', ok: false, error: 'no' }] }))).toBe(
      "Saved, but it didn't connect: no",
    )
    expect(advancedResult('My Server', normalise({}))).toBe('Saved.')
  })

  it('says when the key lasts only until Mentovo closes', () => {
    const held = (status: unknown[]) =>
      normalise({
        servers: [
          { name: 'myserver', secretThisRunOnly: true },
          { name: 'notion', secretThisRunOnly: true },
        ],
        status,
        tools: [],
      })
    expect(advancedResult('My Server', held([]))).toBe(`Saved.${THIS_RUN_ONLY}`)
    expect(advancedResult('My Server', held([{ name: 'myserver', ok: true }]))).toBe(`Connected · 0 tools.${THIS_RUN_ONLY}`)
    expect(catalogueResult(entry('notion'), held([{ name: 'notion', ok: true }])).message).toBe(
      `Notion connected · 0 tools ready.${THIS_RUN_ONLY}`,
    )
    expect(advancedResult('Other', held([]))).toBe('Saved.')
  })
})
