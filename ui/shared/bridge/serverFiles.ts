// Inside the program the pages may reach only their own origin: the server's
// data files are fetched through the program, below "/server/". Anywhere
// else (page tests, a browser) the address is used as it is.

const PROGRAM_PROTOCOL = 'mentovo:'

export function throughProgram(url: string, base: string, protocol: string = globalThis.location?.protocol ?? ''): string {
  if (protocol !== PROGRAM_PROTOCOL || !base) return url
  const prefix = `${base.replace(/\/+$/, '')}/`
  return url.startsWith(prefix) ? `/server/${url.slice(prefix.length)}` : url
}
