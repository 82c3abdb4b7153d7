// A stand-in panel: calls a few commands through the bridge, shows the
// replies and the events it hears, and reports what it saw as a "qev"
// event of type "bridge_check".

const host = window.__mentovo;
const checks = document.getElementById('checks');
const events = document.getElementById('events');

function line(list, text, cls) {
  const li = document.createElement('li');
  li.textContent = text;
  if (cls) li.className = cls;
  list.prepend(li);
  while (list.children.length > 30) list.lastChild.remove();
}

async function call(cmd, args) {
  try {
    return { ok: true, value: await host.invoke(cmd, args) };
  } catch (message) {
    return { ok: false, error: String(message) };
  }
}

function emitQev(payload) {
  host.emit('qev', payload);
}

async function checkBridge() {
  const results = {};
  results.get_config = await call('get_config', {});
  results.misspelt = await call('Get_config', {});
  results.missing_key = await call('report_error', {});
  // The command channel lives in the bridge's own script world, out of the page's reach.
  const handlers = window.webkit && window.webkit.messageHandlers;
  results.page_sees_channel = !!(handlers && handlers.mentovo);
  const settings = document.getElementById('settings');
  settings.textContent = results.get_config.ok
    ? JSON.stringify(results.get_config.value, null, 1)
    : results.get_config.error;
  line(checks, `get_config: ${results.get_config.ok ? 'settings received' : results.get_config.error}`,
       results.get_config.ok ? 'ok' : 'bad');
  line(checks, `Get_config: ${results.misspelt.error}`, results.misspelt.ok ? 'bad' : 'ok');
  line(checks, `report_error {}: ${results.missing_key.error}`, results.missing_key.ok ? 'bad' : 'ok');
  line(checks, `channel seen by the page: ${results.page_sees_channel}`,
       results.page_sees_channel ? 'bad' : 'ok');

  // Other web pages are never shown here: the shell refuses the navigation.
  const before = location.href;
  try { window.location.assign('https://example.com/'); } catch (e) { /* refused */ }
  await new Promise((resolve) => setTimeout(resolve, 1500));
  results.navigation = { refused: location.href === before, href: location.href };
  line(checks, `navigation to https: ${results.navigation.refused ? 'refused' : 'allowed'}`,
       results.navigation.refused ? 'ok' : 'bad');
  emitQev({ type: 'bridge_check', results });
}

if (!host) {
  line(checks, 'The bridge is missing.', 'bad');
} else {
  host.on((event, payload) => {
    if (event !== 'qev' || !payload || payload.type === 'bridge_check') return;
    line(events, JSON.stringify(payload));
    if (payload.type === 'focus') document.getElementById('quit').focus();
  });
  document.getElementById('quit').addEventListener('click', () => call('quit', {}));
  document.getElementById('title-bar').addEventListener('mousedown', (e) => {
    if (e.button === 0) call('start_drag', { label: host.label });
  });
  checkBridge();
}
