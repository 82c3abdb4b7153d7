#!/usr/bin/python3
"""Loads the built panel in WebKitGTK, the engine of the desktop program, with a
stand-in bridge: the page must reach home without script errors, render a
streamed answer, save a snapshot, and keep its storage from one run to the next.

Run under a display (tests/x11/with_display.sh). Prints "N passed, N failed" last.
"""
import json
import mimetypes
import os
import shutil
import subprocess
import sys
import tempfile

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gio, GLib, Gtk, WebKit2  # noqa: E402
import cairo  # noqa: E402

DIST = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 and not sys.argv[1].startswith("--") else "dist")
SHOTS = os.path.abspath(os.environ.get("MENTOVO_SHOTS", "test-results"))
SCHEME = "mentovo-test"

STUB = """
window.__errs = [];
window.addEventListener('error', (e) => window.__errs.push(e.message));
window.addEventListener('unhandledrejection', (e) => window.__errs.push(String(e.reason)));
let push = null;
window.__calls = [];
window.__mentovo = {
  invoke(name, args) {
    window.__calls.push(name);
    return Promise.resolve(name === 'get_config' ? { introSeen: true } : null);
  },
  on(h) { push = h; },
  emit() {},
  window() { return Promise.resolve(null); },
};
window.__fire = (p) => push && push('qev', p);
localStorage.setItem('qev.tourSeen', '1');
"""


def serve_file(request):
    path = os.path.normpath(request.get_path()).lstrip("/")
    full = os.path.join(DIST, path)
    if not full.startswith(DIST + os.sep) or not os.path.isfile(full):
        request.finish_error(GLib.Error.new_literal(Gio.io_error_quark(), "not found", Gio.IOErrorEnum.NOT_FOUND))
        return
    with open(full, "rb") as f:
        data = f.read()
    kind = mimetypes.guess_type(full)[0] or "application/octet-stream"
    if full.endswith(".js"):
        kind = "text/javascript"
    request.finish(Gio.MemoryInputStream.new_from_bytes(GLib.Bytes.new(data)), len(data), kind)


def make_view(data_dir, size=(420, 720)):
    manager = WebKit2.WebsiteDataManager(base_data_directory=data_dir, base_cache_directory=data_dir)
    context = WebKit2.WebContext.new_with_website_data_manager(manager)
    context.register_uri_scheme(SCHEME, serve_file)
    security = context.get_security_manager()
    security.register_uri_scheme_as_secure(SCHEME)
    security.register_uri_scheme_as_cors_enabled(SCHEME)
    content = WebKit2.UserContentManager()
    content.add_script(
        WebKit2.UserScript(STUB, WebKit2.UserContentInjectedFrames.TOP_FRAME, WebKit2.UserScriptInjectionTime.START, None, None)
    )
    view = WebKit2.WebView(web_context=context, user_content_manager=content)
    window = Gtk.Window()
    window.set_default_size(*size)
    window.add(view)
    window.show_all()
    return window, view


def run_js(view, code):
    loop = GLib.MainLoop()
    out = {}

    def done(v, result):
        try:
            out["value"] = json.loads(v.evaluate_javascript_finish(result).to_string())
        except Exception as err:  # a script error is a failed check, not a crash
            out["error"] = str(err)
        loop.quit()

    view.evaluate_javascript("JSON.stringify((() => {" + code + "})())", -1, None, None, None, done)
    # Removed once answered: left behind, it would end a later wait early.
    limit = GLib.timeout_add(5000, loop.quit)
    loop.run()
    if "value" in out or "error" in out:
        GLib.source_remove(limit)
    if "error" in out:
        raise AssertionError(out["error"])
    return out.get("value")


def wait_for(view, code, what, seconds=10):
    for _ in range(seconds * 10):
        if run_js(view, code):
            return
        pause(100)
    raise AssertionError("timed out waiting for " + what)


def pause(ms):
    loop = GLib.MainLoop()
    GLib.timeout_add(ms, loop.quit)
    loop.run()


def snapshot(view, path):
    loop = GLib.MainLoop()

    def done(v, result):
        v.get_snapshot_finish(result).write_to_png(path)
        loop.quit()

    view.get_snapshot(WebKit2.SnapshotRegion.VISIBLE, WebKit2.SnapshotOptions.NONE, None, done)
    loop.run()


def luminance(b, g, r):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def expect_readable_select(view, path):
    """The first select's text stands out from its box: GTK's own light box
    under the page's light text did not."""
    rect = run_js(view, "const s = document.querySelector('select'); s.scrollIntoView({block: 'center'}); "
                        "const r = s.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]")
    assert rect and rect[2] > 20 and rect[3] > 10, rect
    snapshot(view, path)
    surface = cairo.ImageSurface.create_from_png(path)
    data, stride = surface.get_data(), surface.get_stride()
    x0, y0, w, h = (int(v) for v in rect)
    lums = []
    for y in range(y0 + 3, y0 + h - 3):
        for x in range(x0 + 3, x0 + w - 24):  # inside the border, left of the arrow
            i = y * stride + x * 4
            lums.append(luminance(data[i], data[i + 1], data[i + 2]))
    lums.sort()
    box = lums[len(lums) // 2]
    ink = lums[-1] if box < 0.5 else lums[0]
    contrast = (max(box, ink) + 0.05) / (min(box, ink) + 0.05)
    assert contrast >= 4.5, "the select's text against its box: contrast %.1f (box %.2f, text %.2f)" % (contrast, box, ink)


def expect_tabs_take_clicks(view):
    """Real pointer clicks on each settings tab, near its top, middle and
    bottom edge, choose that tab."""
    _, ox, oy = view.get_window().get_origin()
    labels = run_js(view, "return [...document.querySelectorAll('.tab-strip [role=tab]')].map((t) => t.textContent.trim())")
    assert len(labels) > 3, labels
    for label in reversed(labels):
        for part in (0.15, 0.5, 0.85):
            rect = run_js(view, "const t = [...document.querySelectorAll('.tab-strip [role=tab]')].find((t) => t.textContent.trim() === %s);"
                                " const r = t.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]" % json.dumps(label))
            x, y = int(ox + rect[0] + rect[2] / 2), int(oy + rect[1] + rect[3] * part)
            subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True, timeout=10)
            chosen = "return [...document.querySelectorAll('.tab-strip [role=tab]')].find((t) => t.getAttribute('aria-selected') === 'true')?.textContent.trim() === %s" % json.dumps(label)
            wait_for(view, chosen, "the tab %s chosen by a click at %d%% of its height" % (label, part * 100), 5)
            # Back to a tab elsewhere, so that the next click has to choose.
            other = labels[0] if label != labels[0] else labels[1]
            run_js(view, "[...document.querySelectorAll('.tab-strip [role=tab]')].find((t) => t.textContent.trim() === %s).click(); return 1" % json.dumps(other))
    run_js(view, "[...document.querySelectorAll('.tab-strip [role=tab]')].find((t) => t.textContent.trim() === 'Devices').click(); return 1")
    wait_for(view, "return !!document.querySelector('.phone-section')", "the Devices tab again")


# The boxes a view shows, measured in the page once nothing slides: each one
# holds its own text (unless it scrolls), lies inside its frame (the window
# across, or inside the content box of the element named as frame) and
# overlaps none of the others.
LAYOUT_JS = """
window.__press = (text) => {
  const el = [...document.querySelectorAll('button, [role=tab]')]
    .find((b) => b.textContent.trim() === text || b.getAttribute('aria-label') === text);
  if (el) el.click();
  return !!el;
};
window.__sliding = () => document.getAnimations().some((a) => a instanceof CSSTransition && a.playState === 'running');
window.__layoutFaults = (selector, frameSelector) => {
  const inside = (a, b) => a.left >= b.left - 1 && a.right <= b.right + 1 && a.top >= b.top - 1 && a.bottom <= b.bottom + 1;
  const name = (e) => JSON.stringify(e.textContent.trim().slice(0, 30));
  const boxes = [...document.querySelectorAll(selector)].filter((e) => e.getClientRects().length);
  if (!boxes.length) return ['nothing matches ' + selector];
  let frame = { left: 0, right: innerWidth, top: -Infinity, bottom: Infinity };
  const f = frameSelector && document.querySelector(frameSelector);
  if (f) {
    const r = f.getBoundingClientRect(), s = getComputedStyle(f), px = (v) => parseFloat(v) || 0;
    frame = { left: r.left + px(s.borderLeftWidth) + px(s.paddingLeft), right: r.right - px(s.borderRightWidth) - px(s.paddingRight),
              top: r.top + px(s.borderTopWidth) + px(s.paddingTop), bottom: r.bottom - px(s.borderBottomWidth) - px(s.paddingBottom) };
  }
  const faults = [];
  boxes.forEach((e, i) => {
    const r = e.getBoundingClientRect();
    if (!inside(r, frame)) faults.push(name(e) + ' leaves its frame: ' + [r.left, r.top, r.right, r.bottom].map(Math.round));
    if (getComputedStyle(e).overflowY === 'visible') {
      const range = document.createRange();
      range.selectNodeContents(e);
      for (const t of range.getClientRects())
        if (t.width > 0 && !inside(t, r)) { faults.push(name(e) + ' spills out of its box'); break; }
    }
    for (const o of boxes.slice(i + 1)) {
      const q = o.getBoundingClientRect();
      if (Math.min(r.right, q.right) - Math.max(r.left, q.left) > 1 && Math.min(r.bottom, q.bottom) - Math.max(r.top, q.top) > 1)
        faults.push(name(e) + ' overlaps ' + name(o));
    }
  });
  return faults;
};
return 1
"""


def expect_layout(view, selector, frame=None):
    """Measures once the page has stopped sliding things into place."""
    run_js(view, LAYOUT_JS)
    wait_for(view, "return !window.__sliding()", "the view to settle", 5)
    faults = run_js(view, "return window.__layoutFaults(%s, %s)" % (json.dumps(selector), json.dumps(frame)))
    assert not faults, "; ".join(faults[:4])


def press(view, *labels):
    """Presses the buttons or tabs with these texts (or accessible names) in turn."""
    for label in labels:
        run_js(view, LAYOUT_JS)
        wait_for(view, "return window.__press(%s)" % json.dumps(label), "the button " + label, 5)


# The panel's views that showed text outside its box in WebKitGTK: how to
# open each from home, what shows it is open, and the boxes to measure.
LAYOUT_CASES = [
    ("the QevBots picker's rows", ("QevBots", "Make my first bot"), ".bot-pick", ".bot-role"),
    ("the voice tiles", ("Settings", "Voice"), ".server-voices", ".voice-grid .voice"),
    ("the advanced connector switches", ("Settings", "Connectors", "Add any MCP server (advanced)"), ".advanced", ".advanced .kinds button"),
]


def main():
    results = []

    def check(name, fn):
        try:
            fn()
            results.append(True)
            print("ok - " + name)
        except Exception as err:
            results.append(False)
            print("not ok - %s\n  %s" % (name, err))

    os.makedirs(SHOTS, exist_ok=True)
    data_dir = tempfile.mkdtemp(prefix="mentovo-webkit-")

    window, view = make_view(data_dir)
    view.load_uri(SCHEME + "://app/panel.html")

    def first_run():
        wait_for(view, "return !!document.querySelector('.composer')", "the home view")
        errs = run_js(view, "return window.__errs")
        assert errs == [], errs
        # A first run opens at its start: the greeting and the role question
        # are in view, not scrolled away.
        wait_for(view, "return [...document.querySelectorAll('.lead')].some((p) => p.textContent.includes('So I can help you best'))",
                 "the role question")
        top = run_js(view, "const l = document.querySelector('.messages'); const q = [...l.querySelectorAll('.lead')]"
                           ".find((p) => p.textContent.includes('So I can help you best')); "
                           "return [l.scrollTop, q.getBoundingClientRect().top - l.getBoundingClientRect().top]")
        assert top[0] == 0 and top[1] >= 0, "the start is scrolled away: %s" % top
        run_js(view, "window.__fire({type:'say_delta', text:'Hello **there** from WebKit. 🎉 '}); "
                     "window.__fire({type:'say_done', text:''}); window.__fire({type:'done', text:''}); return 1")
        wait_for(view, "return !!document.querySelector('.msg-qev strong')", "the rendered answer")
        stored = "JSON.parse(localStorage.getItem('qev.tabs') || 'null')"
        wait_for(view, "const t = " + stored + "; return !!t && t.tabs[0].msgs.length > 0", "the answer saved")
        saved = run_js(view, "return " + stored + ".tabs[0].msgs.length")
        assert saved == 1, saved
        snapshot(view, os.path.join(SHOTS, "panel-webkit.png"))

    check("the panel reaches home in WebKitGTK and renders a streamed answer", first_run)

    def phone_remote_row():
        webrtc = run_js(view, "return typeof RTCPeerConnection === 'function'")
        run_js(view, "document.querySelector('button[aria-label=\"Settings\"]').click(); return 1")
        wait_for(view, "return !!document.querySelector('.tab-strip')", "the settings")
        run_js(view, "[...document.querySelectorAll('.tab-strip [role=tab]')].find((t) => t.textContent.trim() === 'Devices').click(); return 1")
        wait_for(view, "return !!document.querySelector('.phone-section')", "the Devices tab")
        expect_readable_select(view, os.path.join(SHOTS, "devices-webkit.png"))
        expect_tabs_take_clicks(view)
        row = run_js(view, "return document.querySelector('.phone-section').textContent")
        if webrtc:
            print("# this WebKitGTK has WebRTC; the phone remote row offers Start")
            return
        # No WebRTC in this engine: the row says so and offers no Start.
        assert "needs WebRTC" in row, row
        assert "Start" not in row, row

    check("the phone remote row in WebKitGTK says plainly when WebRTC is missing", phone_remote_row)
    def layout_cases():
        faults = []
        for name, path, ready, boxes in LAYOUT_CASES:
            run_js(view, "document.querySelector('button[aria-label=\"Home\"]').click(); return 1")
            wait_for(view, "return !!document.querySelector('.composer')", "home before " + name)
            try:
                press(view, *path)
                wait_for(view, "return !!document.querySelector(%s)" % json.dumps(ready), name)
                expect_layout(view, boxes)
            except AssertionError as err:
                faults.append("%s: %s" % (name, err))
        assert not faults, "\n  ".join(faults)

    check("the panel's rows, tiles and switches hold their text in WebKitGTK", layout_cases)

    def tour_card():
        # Every step's card, near whichever control it points at.
        run_js(view, "document.querySelector('button[aria-label=\"Home\"]').click(); return 1")
        wait_for(view, "return !!document.querySelector('.composer')", "home before the tour")
        run_js(view, "document.querySelector('button[aria-label=\"Settings\"]').click(); return 1")
        wait_for(view, "return !!document.querySelector('.tab-strip')", "the settings")
        press(view, "General", "Take the tour")
        wait_for(view, "return !!document.querySelector('.tour-card')", "the tour")
        steps = 0
        while run_js(view, "return !!document.querySelector('.tour-card')"):
            count = run_js(view, "return document.querySelector('.tour-card .count').textContent")
            try:
                expect_layout(view, ".tour-card", frame="body")
            except AssertionError as err:
                raise AssertionError("step %s: %s" % (count, err))
            run_js(view, "document.querySelector('.tour-buttons .primary').click(); return 1")
            wait_for(view, "const c = document.querySelector('.tour-card .count'); return !c || c.textContent !== %s" % json.dumps(count),
                     "the step after " + count)
            steps += 1
        assert steps > 10, steps

    check("every step of the tour keeps its card inside the panel", tour_card)
    supported = run_js(view, "return typeof MediaRecorder !== 'undefined' && MediaRecorder.isTypeSupported('audio/webm;codecs=opus')")
    print("# MediaRecorder audio/webm;codecs=opus supported: %s" % supported)
    window.destroy()

    # The hand-control window's own size.
    window, view = make_view(data_dir, (250, 236))
    view.load_uri(SCHEME + "://app/handmouse.html")

    def hand_page():
        wait_for(view, "return !!document.querySelector('.hand .status span')", "the hand-control window")
        # No camera here: the window says so instead of failing.
        wait_for(view, "return document.querySelector('.status.error') !== null", "the camera message")
        errs = run_js(view, "return window.__errs")
        assert errs == [], errs
        # The vision runtime ships with the pages and compiles in this engine.
        run_js(view, "window.__wasm = 'pending'; fetch('hands/vision_wasm_internal.wasm').then((r) => r.arrayBuffer())"
                     ".then((b) => WebAssembly.compile(b)).then(() => (window.__wasm = 'ok'), (e) => (window.__wasm = String(e))); return 1")
        wait_for(view, "return window.__wasm !== 'pending'", "the runtime compiled", 60)
        outcome = run_js(view, "return window.__wasm")
        assert outcome == "ok", outcome
        snapshot(view, os.path.join(SHOTS, "handmouse-webkit.png"))
        # The camera message of three lines stays inside the window, below
        # the guide's cards (a first start opens the guide by itself) and
        # below the camera once the guide is closed.
        wait_for(view, "return !!document.querySelector('.hand .guide')", "the hand guide")
        expect_layout(view, ".hand > header, .hand > .guide, .hand > .status", frame=".hand")
        run_js(view, "document.querySelector('button[aria-label=\"How to use your hands\"]').click(); return 1")
        wait_for(view, "return !document.querySelector('.hand .guide')", "the hand guide closed")
        expect_layout(view, ".hand > header, .hand > .camera, .hand > .status", frame=".hand")
        snapshot(view, os.path.join(SHOTS, "handmouse-error-webkit.png"))

    check("the hand-control page loads in WebKitGTK and its bundled vision runtime compiles", hand_page)
    window.destroy()

    def second_run():
        # A new process, as at the program's next start.
        out = subprocess.run([sys.executable, __file__, DIST, "--read", data_dir], capture_output=True, text=True, timeout=60)
        assert out.returncode == 0, (out.stdout + out.stderr)[-500:]

    check("page storage written in one run is read back in the next", second_run)

    shutil.rmtree(data_dir, ignore_errors=True)
    passed = sum(results)
    print("%d passed, %d failed" % (passed, len(results) - passed))
    return 0 if passed == len(results) else 1


def read_back(data_dir):
    window, view = make_view(data_dir)
    view.load_uri(SCHEME + "://app/panel.html")
    wait_for(view, "return document.querySelectorAll('.msg-qev').length === 1", "the answer kept from the first run")
    window.destroy()
    return 0


if __name__ == "__main__":
    if "--read" in sys.argv:
        sys.exit(read_back(sys.argv[sys.argv.index("--read") + 1]))
    sys.exit(main())
