#!/usr/bin/python3
"""Loads the built overlay page in WebKitGTK with a stand-in bridge: a page in
a window built hidden still reports ready (the program shows it only then), and
once shown it draws the pointed ring in its documented colour.

Run under a display (tests/x11/with_display.sh). Prints "N passed, N failed" last.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "webkit"))
import panel_webkit as wk  # noqa: E402

wk.STUB = wk.STUB.replace(
    "window.__fire = (p) => push && push('qev', p);",
    "window.__fire = (p) => push && push('qev', p); window.__cursor = (p) => push && push('cursor', p);",
)
RING = (0x4D, 0xB8, 0xFF)


def pixel(surface, x, y):
    data = surface.get_data()
    i = y * surface.get_stride() + x * 4
    b, g, r = data[i], data[i + 1], data[i + 2]
    return (r, g, b)


def snapshot_surface(view):
    loop = wk.GLib.MainLoop()
    out = {}

    def done(v, result):
        out["surface"] = v.get_snapshot_finish(result)
        loop.quit()

    view.get_snapshot(wk.WebKit2.SnapshotRegion.VISIBLE, wk.WebKit2.SnapshotOptions.NONE, None, done)
    loop.run()
    return out["surface"]


def main():
    results = []

    def check(name, fn):
        try:
            fn()
            results.append(True)
            print("ok - overlay: " + name)
        except Exception as err:
            results.append(False)
            print("not ok - overlay: %s\n  %s" % (name, err))

    data_dir = tempfile.mkdtemp(prefix="mentovo-overlay-webkit-")
    window, view = wk.make_view(data_dir)
    window.hide()
    window.resize(800, 600)
    view.load_uri(wk.SCHEME + "://app/overlay.html?x=1920&y=0&s=1.25")

    def ready_while_hidden():
        wk.wait_for(view, "return (window.__calls || []).includes('overlay_ready')", "overlay_ready from a hidden window")
        assert wk.run_js(view, "return document.visibilityState") == "hidden"
        assert wk.run_js(view, "return window.__errs") == []

    def ring_drawn():
        window.show_all()
        wk.wait_for(view, "return document.visibilityState === 'visible'", "the page shown")
        wk.run_js(view, "window.__cursor([2000, 400]); window.__fire({type:'point', rect:{x:2045, y:125, w:250, h:125}, how:'uia', label:'Save'}); return 1")
        wk.wait_for(view, "return !!document.querySelector('.lock')", "the ring")
        # The box is (100, 100) 200 x 100 on the page; the ring's 4 px border starts 5 px outside it.
        # Painted a moment after the element exists: snapshots until it shows, for 10 s.
        sides = [(97, 150), (200, 97), (303, 150), (200, 203)]
        for _ in range(100):
            surface = snapshot_surface(view)
            if all(pixel(surface, x, y) == RING for x, y in sides):
                break
            wk.pause(100)
        os.makedirs(wk.SHOTS, exist_ok=True)
        surface.write_to_png(os.path.join(wk.SHOTS, "overlay-webkit.png"))
        for x, y in sides:
            assert pixel(surface, x, y) == RING, (x, y, pixel(surface, x, y))
        assert wk.run_js(view, "return window.__errs") == []

    check("a page in a window built hidden reports ready", ready_while_hidden)
    check("the pointed ring is a solid #4DB8FF border", ring_drawn)
    window.destroy()
    shutil.rmtree(data_dir, ignore_errors=True)
    passed = sum(results)
    print("%d passed, %d failed" % (passed, len(results) - passed))
    return 0 if passed == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
