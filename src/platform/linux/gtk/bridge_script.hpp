#pragma once
// The script every page of ours gets before its own scripts run: the host
// object window.__mentovo through which the shared page module calls
// commands, hears events, sends "qev" to the other pages and works its own
// window. Replies travel as JSON text.

namespace mentovo {

// The body of a function of LABEL, the window's label.
inline constexpr const char* kBridgeScript = R"JS(
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.mentovo;
  if (!channel || window.__mentovo) return;
  const listeners = new Set();
  const plain = (e) => (e && typeof e === 'object' && 'message' in e ? String(e.message) : String(e));
  const post = (message) => channel.postMessage(message).then(
    (r) => (r && r.ok ? r.value : Promise.reject(r ? r.error : 'The command ended without a reply.')),
    (e) => Promise.reject(plain(e)));
  const text = (value) => JSON.stringify(value === undefined ? null : value);
  const isBytes = (v) => v instanceof ArrayBuffer || ArrayBuffer.isView(v);
  const host = {
    label: LABEL,
    invoke(name, argsJson) {
      if (isBytes(argsJson)) return post({ cmd: String(name), bytes: true }).then(text);
      let args;
      try {
        args = typeof argsJson === 'string' ? JSON.parse(argsJson) : (argsJson ?? {});
      } catch (e) {
        return Promise.reject('The call could not be read.');
      }
      return post({ cmd: String(name), args }).then(text);
    },
    on(handler) { listeners.add(handler); },
    emit(event, payloadJson) {
      let payload;
      try { payload = typeof payloadJson === 'string' ? JSON.parse(payloadJson) : payloadJson; } catch (e) { return; }
      post({ shell: 'emit', event: String(event), payload }).catch(() => undefined);
    },
    window(op) { return post({ shell: String(op) }).then(text); },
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
