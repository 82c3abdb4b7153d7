#pragma once
// The script every page of ours gets before its own scripts run: the host
// object window.__mentovo through which the shared page module calls
// commands, hears events, sends "qev" to the other pages and works its own
// window. Each message crosses as one JSON text, encoded once by its sender
// and decoded once by its receiver; the page's own code sees values only.

namespace mentovo {

// The body of a function of LABEL, the window's label.
inline constexpr const char* kBridgeScript = R"JS(
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.mentovo;
  if (!channel || window.__mentovo) return;
  const listeners = new Set();
  const plain = (e) => (e && typeof e === 'object' && 'message' in e ? String(e.message) : String(e));
  const readReply = (text) => {
    try { return typeof text === 'string' ? JSON.parse(text) : null; } catch (e) { return null; }
  };
  const post = (message) => {
    let text;
    try { text = JSON.stringify(message); } catch (e) { return Promise.reject('The call could not be read.'); }
    return channel.postMessage(text).then(
      (r) => {
        const reply = readReply(r);
        if (reply && reply.ok) return reply.value === undefined ? null : reply.value;
        return Promise.reject(reply ? reply.error : 'The command ended without a reply.');
      },
      (e) => Promise.reject(plain(e)));
  };
  const isBytes = (v) => v instanceof ArrayBuffer || ArrayBuffer.isView(v);
  const host = {
    label: LABEL,
    invoke(name, args) {
      if (isBytes(args)) return post({ cmd: String(name), bytes: true });
      return post({ cmd: String(name), args: args ?? {} });
    },
    on(handler) { listeners.add(handler); },
    emit(event, payload) {
      post({ shell: 'emit', event: String(event), payload }).catch(() => undefined);
    },
    window(op) { return post({ shell: String(op) }); },
  };
  const deliver = (event, payload) => {
    for (const handler of [...listeners]) {
      try { handler(event, payload); } catch (e) { console.error(e); }
    }
  };
  Object.defineProperty(window, '__mentovo', { value: Object.freeze(host) });
  Object.defineProperty(window, '__mentovoDeliver', { value: deliver });
)JS";

// Runs in the page with the arguments `event` and `payload` (JSON text).
inline constexpr const char* kDeliverScript =
    "if (window.__mentovoDeliver) window.__mentovoDeliver(event, JSON.parse(payload));";

}  // namespace mentovo
