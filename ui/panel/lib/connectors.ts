// The Connectors tab's data: the built-in catalogue, the back end's
// connector view made safe to read, and the texts the tab shows.

export type Need = 'none' | 'address' | 'env' | 'header'

export interface CatalogueEntry {
  id: string
  name: string
  color: string
  letter: string
  what: string
  need: Need
  label?: string
  placeholder?: string
  link?: string
  howto?: string
  envKey?: string
  node: boolean
  template: Record<string, unknown>
}

export const NODE_HOST = 'nodejs.org'

export const CATALOGUE: CatalogueEntry[] = [
  {
    id: 'files',
    name: 'My files',
    color: '#3FCF8E',
    letter: 'F',
    need: 'none',
    node: true,
    what: 'Read, search and organise your Documents, Desktop and Downloads.',
    template: {
      kind: 'stdio',
      command: 'npx',
      args: [
        '-y',
        '@modelcontextprotocol/server-filesystem',
        '%USERPROFILE%\\Documents',
        '%USERPROFILE%\\Desktop',
        '%USERPROFILE%\\Downloads',
      ],
    },
  },
  {
    id: 'zapier',
    name: 'Gmail, Calendar, Sheets + 7,000 apps',
    color: '#FF6A3D',
    letter: 'Z',
    need: 'address',
    node: false,
    what: 'Through Zapier: email, Google Calendar, Sheets, WhatsApp Business, Slack, Trello and thousands more.',
    label: 'Your Zapier MCP address',
    placeholder: 'https://mcp.zapier.com/api/mcp/s/…/mcp',
    link: 'https://zapier.com/mcp',
    howto: 'Open Zapier MCP, choose the apps and actions Mentovo may use, then copy your server address here.',
    template: { kind: 'http' },
  },
  {
    id: 'notion',
    name: 'Notion',
    color: '#EEF1FA',
    letter: 'N',
    need: 'env',
    envKey: 'NOTION_TOKEN',
    node: true,
    what: 'Search, read and write your Notion pages and databases.',
    label: 'Notion integration secret',
    placeholder: 'ntn_…',
    link: 'https://www.notion.so/profile/integrations',
    howto: 'Create an internal integration, copy its secret, then share the pages Mentovo may use with it.',
    template: { kind: 'stdio', command: 'npx', args: ['-y', '@notionhq/notion-mcp-server'] },
  },
  {
    id: 'github',
    name: 'GitHub',
    color: '#9668FF',
    letter: 'G',
    need: 'header',
    node: false,
    what: 'Your repositories, issues and pull requests.',
    label: 'GitHub personal access token',
    placeholder: 'github_pat_…',
    link: 'https://github.com/settings/personal-access-tokens/new',
    howto: 'Create a fine-grained token with read access to the repositories you choose.',
    template: { kind: 'http', url: 'https://api.githubcopilot.com/mcp/' },
  },
  {
    id: 'search',
    name: 'Brave Search',
    color: '#F2B84B',
    letter: 'B',
    need: 'env',
    envKey: 'BRAVE_API_KEY',
    node: true,
    what: 'Fresh web search results inside your answers.',
    label: 'Brave Search API key',
    placeholder: 'BSA…',
    link: 'https://brave.com/search/api/',
    howto: 'Sign up for the free Brave Search API plan and copy your key.',
    template: { kind: 'stdio', command: 'npx', args: ['-y', '@modelcontextprotocol/server-brave-search'] },
  },
  {
    id: 'memory',
    name: 'Knowledge graph',
    color: '#40D4FF',
    letter: 'K',
    need: 'none',
    node: true,
    what: 'A private notebook of people, projects and how they connect, kept on this PC.',
    template: { kind: 'stdio', command: 'npx', args: ['-y', '@modelcontextprotocol/server-memory'] },
  },
]

export interface ServerView {
  name: string
  kind: string
  command: string
  args: string[]
  url: string
  hasHeader: boolean
  hasEnv: boolean
  enabled: boolean
  // The key could not go to the desktop's keyring and lasts until Mentovo closes.
  secretThisRunOnly: boolean
}
export interface ToolView {
  id: string
  server: string
  name: string
  description: string
}
export interface StatusView {
  name: string
  ok: boolean
  error?: string
  tools?: unknown[]
}
export interface ConnectorData {
  servers: ServerView[]
  perms: Record<string, string>
  tools: ToolView[]
  status: StatusView[]
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v)
const str = (v: unknown): string => (typeof v === 'string' ? v : '')
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : [])

// Whatever came back, the tab reads only well-formed parts of it.
export function normalise(reply: unknown): ConnectorData {
  const r = isObject(reply) ? reply : {}
  const perms: Record<string, string> = {}
  if (isObject(r.perms)) for (const [k, v] of Object.entries(r.perms)) if (typeof v === 'string') perms[k] = v
  return {
    servers: list(r.servers)
      .filter(isObject)
      .map((s) => ({
        name: str(s.name),
        kind: str(s.kind),
        command: str(s.command),
        args: list(s.args).filter((a): a is string => typeof a === 'string'),
        url: str(s.url),
        hasHeader: s.hasHeader === true,
        hasEnv: s.hasEnv === true,
        enabled: s.enabled === true,
        secretThisRunOnly: s.secretThisRunOnly === true,
      })),
    perms,
    tools: list(r.tools)
      .filter(isObject)
      .map((t) => ({ id: str(t.id), server: str(t.server), name: str(t.name), description: str(t.description) })),
    status: list(r.status)
      .filter(isObject)
      .map((s) => ({
        name: str(s.name),
        ok: s.ok === true,
        error: typeof s.error === 'string' ? s.error : undefined,
        tools: list(s.tools),
      })),
  }
}

export function matches(entry: CatalogueEntry, search: string): boolean {
  return `${entry.name} ${entry.what}`.toLowerCase().includes(search.trim().toLowerCase())
}

// "Connected", "Off", "Not reachable" or "Saved" for a listed entry.
export function stateText(data: ConnectorData, name: string): string {
  const server = data.servers.find((s) => s.name === name)
  const status = data.status.find((s) => s.name === name)
  if (!status) return 'Saved'
  if (!status.ok) return 'Not reachable'
  return server?.enabled ? 'Connected' : 'Off'
}

// The name the back end stores for a typed one.
export function connectorKey(name: string): string {
  return name
    .toLowerCase()
    .replace(/[^a-z0-9_-]/g, '')
    .slice(0, 32)
}

const HTTPS_ADDRESS = /^https:\/\/\S+$/

// The server object a catalogue entry saves, or the message that stops it.
export function catalogueServer(entry: CatalogueEntry, typed: string): { server?: Record<string, unknown>; message?: string } {
  const value = typed.trim()
  if (entry.need !== 'none' && !value) return { message: `Paste your ${(entry.label ?? '').toLowerCase()} first.` }
  if (entry.need === 'address' && !HTTPS_ADDRESS.test(value)) return { message: 'That should be an https:// address.' }
  const server: Record<string, unknown> = { name: entry.id, enabled: true, ...entry.template }
  if (entry.need === 'address') {
    server.kind = 'http'
    server.url = value
  }
  if (entry.need === 'header') server.header = `Authorization: Bearer ${value}`
  if (entry.need === 'env') server.env = `${entry.envKey}=${value}`
  return { server }
}

export function nodeSentence(entry: CatalogueEntry | undefined): string {
  return entry?.node ? ` It needs Node.js (${NODE_HOST}) on this PC.` : ''
}

export const THIS_RUN_ONLY =
  ' This desktop has no keyring to keep the key in, so it lasts only until Mentovo closes: enter it again next time.'

// The line after a save, told when the key outlives it only in memory.
function withKeyNote(line: string, data: ConnectorData, name: string): string {
  if (!data.servers.find((s) => s.name === name)?.secretThisRunOnly) return line
  return (/[.:]$/.test(line) ? line : `${line}.`) + THIS_RUN_ONLY
}

// The line after saving a catalogue entry.
export function catalogueResult(entry: CatalogueEntry, data: ConnectorData): { message: string; ok: boolean } {
  const status = data.status.find((s) => s.name === entry.id)
  if (status?.ok) {
    const count = data.tools.filter((t) => t.server === entry.id).length
    return { message: withKeyNote(`${entry.name} connected · ${count} tools ready`, data, entry.id), ok: true }
  }
  const why = status?.error ? `: ${status.error}` : ''
  return { message: withKeyNote(`${entry.name} was saved but didn't connect${why}.${nodeSentence(entry)}`, data, entry.id), ok: false }
}

export interface AdvancedForm {
  name: string
  kind: 'http' | 'stdio'
  url: string
  command: string
  args: string
  header: string
  env: string
}

export function emptyAdvanced(): AdvancedForm {
  return { name: '', kind: 'http', url: '', command: 'npx', args: '', header: '', env: '' }
}

export function advancedServer(f: AdvancedForm): Record<string, unknown> {
  return {
    name: f.name,
    kind: f.kind,
    url: f.url,
    command: f.command,
    args: f.args.split(/\s+/).filter((a) => a.length > 0),
    header: f.header,
    env: f.env,
    enabled: true,
  }
}

export function advancedResult(typedName: string, data: ConnectorData): string {
  const key = connectorKey(typedName)
  const status = data.status.find((s) => s.name === key)
  return withKeyNote(advancedLine(status, data), data, key)
}

function advancedLine(status: StatusView | undefined, data: ConnectorData): string {
  if (!status) return 'Saved.'
  if (status.ok) return `Connected · ${data.tools.filter((t) => t.server === status.name).length} tools`
  return `Saved, but it didn't connect: ${status.error ?? ''}`
}
