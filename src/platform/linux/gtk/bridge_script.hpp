#pragma once
// The scripts every page of ours gets before its own scripts run. The
// command channel lives in a script world of its own, which the pages'
// scripts cannot reach; a small script there relays between the channel
// and the host object window.__mentovo in the page's world, through DOM
// events whose names are a secret of the two scripts (made per window).
// Through the host object the shared page module calls commands, hears
// events, sends "qev" to the other pages and works its own window. Each
// message crosses as one JSON text, encoded once by its sender and decoded
// once by its receiver; the page's own code sees values only.

namespace mentovo {

// The script world that holds the command channel "mentovo".
inline constexpr const char* kBridgeWorld = "mentovo";

// Runs in kBridgeWorld. The body of a function of CALL, ANSWER and EVENT,
// the secret event names. A call's detail is "<id>\n<message>"; an answer's
// "<id>\n<reply envelope>"; an event's "<name>\n<payload>".
inline constexpr const char* kBridgeWorldScript = R"JS(
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.mentovo;
  if (!channel || window.__mentovoDeliver) return;
  const send = (name, detail) => document.dispatchEvent(new CustomEvent(name, { detail }));
  const plain = (e) => (e && typeof e === 'object' && 'message' in e ? String(e.message) : String(e));
  document.addEventListener(CALL, (e) => {
    const detail = typeof e.detail === 'string' ? e.detail : '';
    const cut = detail.indexOf('\n');
    if (cut <= 0) return;
    const id = detail.slice(0, cut);
    channel.postMessage(detail.slice(cut + 1)).then(
      (r) => send(ANSWER, id + '\n' + (typeof r === 'string' ? r : '')),
      (e) => send(ANSWER, id + '\n' + JSON.stringify({ ok: false, error: plain(e) })));
  });
  Object.defineProperty(window, '__mentovoDeliver', {
    value: (event, payload) => send(EVENT, String(event) + '\n' + String(payload)),
  });
)JS";

// Runs in the page's world. The body of a function of LABEL (the window's
// label), CALL, ANSWER and EVENT. What it uses is taken before any script of
// the page runs.
inline constexpr const char* kBridgeScript = R"JS(
  if (window.__mentovo) return;
  const doc = document;
  const listen = EventTarget.prototype.addEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Custom = CustomEvent;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const waiting = new Map();
  const listeners = new Set();
  let next = 1;
  const split = (detail) => {
    const text = typeof detail === 'string' ? detail : '';
    const cut = text.indexOf('\n');
    return cut < 0 ? null : [text.slice(0, cut), text.slice(cut + 1)];
  };
  const readReply = (text) => {
    try { return parse(text); } catch (e) { return null; }
  };
  listen.call(doc, ANSWER, (e) => {
    const parts = split(e.detail);
    const settle = parts && waiting.get(parts[0]);
    if (!settle) return;
    waiting.delete(parts[0]);
    settle(readReply(parts[1]));
  });
  const post = (message) => {
    let text;
    try { text = stringify(message); } catch (e) { return Promise.reject('The call could not be read.'); }
    return new Promise((resolve, reject) => {
      const id = String(next++);
      waiting.set(id, (reply) => {
        if (reply && reply.ok) resolve(reply.value === undefined ? null : reply.value);
        else reject(reply ? reply.error : 'The command ended without a reply.');
      });
      dispatch.call(doc, new Custom(CALL, { detail: id + '\n' + text }));
    });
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
  listen.call(doc, EVENT, (e) => {
    const parts = split(e.detail);
    if (!parts) return;
    let payload;
    try { payload = parse(parts[1]); } catch (err) { return; }
    for (const handler of [...listeners]) {
      try { handler(parts[0], payload); } catch (err) { console.error(err); }
    }
  });
  Object.defineProperty(window, '__mentovo', { value: Object.freeze(host) });
)JS";

// Runs in kBridgeWorld with the arguments `event` and `payload` (JSON text).
inline constexpr const char* kDeliverScript =
    "if (window.__mentovoDeliver) window.__mentovoDeliver(event, payload);";

}  // namespace mentovo
