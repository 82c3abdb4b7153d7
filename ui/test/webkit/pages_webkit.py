#!/usr/bin/python3
"""Loads the built whiteboard, board and hand-control pages in WebKitGTK, each
at the window sizes the program gives it, brings up each of their views, saves
a snapshot of each under MENTOVO_SHOTS/<page>-<size>/, and checks that what a
view shows stays whole: inside the window and clear of its neighbours.

Run under a display (tests/x11/with_display.sh). Prints "N passed, N failed" last.
"""
import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import panel_webkit as wk  # noqa: E402

# Every command answers from a table the page's test sets; the rest answer null.
wk.STUB = wk.STUB.replace(
    "return Promise.resolve(name === 'get_config' ? { introSeen: true } : null);",
    "const r = (window.__replies || {})[name]; "
    "return typeof r === 'function' ? Promise.resolve().then(() => r(args)) : Promise.resolve(r === undefined ? null : r);",
)
REPLIES = """
window.__replies = {
  get_config: { introSeen: true, speak: false },
  blender_status: { found: false },
  hand_state: false,
  hand_control: null,
  board_layout: (a) => ({ size: a.size || 'm', docked: a.docked !== false }),
};
// "?camera": a camera that starts and sees no hands.
if (location.search.includes('camera')) window.__hmTracker = () => ({ video: null, start: () => Promise.resolve(), stop() {} });
"""
wk.STUB += REPLIES


def load(view, page, ready):
    view.load_uri(wk.SCHEME + "://app/" + page)
    wk.wait_for(view, "return !!document.querySelector(%s)" % json.dumps(ready), page, 30)


def fire(view, event):
    wk.run_js(view, "window.__fire(%s); return 1" % json.dumps(event))


def click(view, selector, text=None):
    """Clicks the first element that matches (and holds TEXT, when given)."""
    found = wk.run_js(view, "const el = [...document.querySelectorAll(%s)].find((e) => %s === null || e.textContent.trim() === %s);"
                            " if (!el) return false; el.click(); return true" % (json.dumps(selector), json.dumps(text), json.dumps(text)))
    assert found, "nothing to click: %s %s" % (selector, text or "")


def outside_or_overlapping(view, selector):
    """The elements matching SELECTOR that reach outside the window, or that
    overlap one another (boxes of one element's own descendants excepted)."""
    return wk.run_js(view, """
      const els = [...document.querySelectorAll(%s)].filter((e) => e.getClientRects().length);
      const box = (e) => e.getBoundingClientRect();
      const name = (e) => (e.getAttribute('aria-label') || e.title || e.textContent.trim() || e.className).slice(0, 40);
      const W = window.innerWidth, H = window.innerHeight, faults = [];
      for (const e of els) {
        const r = box(e);
        if (r.left < -0.5 || r.top < -0.5 || r.right > W + 0.5 || r.bottom > H + 0.5)
          faults.push(`${name(e)} out of the window: ${[r.left, r.top, r.right, r.bottom].map(Math.round)}`);
      }
      for (let i = 0; i < els.length; i++) for (let j = i + 1; j < els.length; j++) {
        const [a, b] = [els[i], els[j]];
        if (a.contains(b) || b.contains(a)) continue;
        const [p, q] = [box(a), box(b)];
        const w = Math.min(p.right, q.right) - Math.max(p.left, q.left), h = Math.min(p.bottom, q.bottom) - Math.max(p.top, q.top);
        if (w > 1 && h > 1) faults.push(`${name(a)} overlaps ${name(b)}`);
      }
      return faults;""" % json.dumps(selector))


def clipped_text(view, selector):
    """Elements matching SELECTOR whose text is cut off by their own box."""
    return wk.run_js(view, """
      return [...document.querySelectorAll(%s)].filter((e) => e.getClientRects().length &&
        (e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1)).map((e) => e.textContent.trim().slice(0, 60));"""
                     % json.dumps(selector))


class Survey:
    def __init__(self, page, size, label=None):
        self.page, self.size = page, size
        self.dir = os.path.join(wk.SHOTS, "%s-%s" % (page, label or "%dx%d" % size))
        os.makedirs(self.dir, exist_ok=True)
        self.data_dir = tempfile.mkdtemp(prefix="mentovo-pages-webkit-")
        self.window, self.view = wk.make_view(self.data_dir)
        self.window.resize(*size)
        self.faults = []

    def look(self, name, *selectors):
        """A shot of the view, and the faults of what SELECTORS match in it."""
        self.shot(name)
        for sel in selectors:
            self.faults.extend("%s: %s" % (name, f) for f in outside_or_overlapping(self.view, sel))

    def shot(self, name):
        wk.pause(150)  # one more frame: the snapshot is of the page as last painted
        wk.snapshot(self.view, os.path.join(self.dir, name + ".png"))

    def close(self):
        self.window.destroy()
        shutil.rmtree(self.data_dir, ignore_errors=True)


# A one-page PDF with a line of text, and a small picture, as a user would open them.
PDF = ("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
       "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 300]/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>>>endobj\n"
       "4 0 obj<</Length 44>>stream\nBT /F1 28 Tf 40 150 Td (A slide page) Tj ET\nendstream endobj\n"
       "5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")
ADD_FILES = """
const pic = document.createElement('canvas'); pic.width = 320; pic.height = 200;
const g = pic.getContext('2d'); g.fillStyle = '#3FCF8E'; g.fillRect(0, 0, 320, 200); g.fillStyle = '#222'; g.font = '40px sans-serif'; g.fillText('Picture', 90, 115);
window.__added = 'pending';
pic.toBlob((png) => window.__studio.addFiles([new File([png], 'picture.png', {type: 'image/png'}),
  new File([%s], 'slides.pdf', {type: 'application/pdf'})]).then(() => (window.__added = 'ok'), (e) => (window.__added = String(e))));
return 1""" % json.dumps(PDF)
SCENE_2D = {"type": "scene", "canvas": "board", "topic": "leaves", "scene": {"title": "How a leaf makes sugar", "steps": [
    {"say": "Sunlight falls on the leaf.", "shapes": [{"t": "text", "x": 60, "y": 80, "size": 36, "c": "amber", "text": "Sunlight"}]},
    {"say": "Water and air meet inside it, and it makes the sugar the whole plant lives on.",
     "shapes": [{"t": "text", "x": 60, "y": 180, "size": 36, "c": "green", "text": "Sugar"}]}]}}
CARD = {"type": "board_card", "card": {"title": "Photosynthesis", "body": "Plants turn light, water and air into sugar and oxygen.",
                                       "example": "A leaf in the sun makes sugar all day."}}
SCENE_3D = {"type": "scene", "canvas": "3d", "topic": "heart", "scene": {"title": "A heart", "objects": [{"id": "h", "label": "Heart", "shape": "heart"}],
                                                                     "steps": [{"say": "It pumps."}]}}
MODEL = {"type": "scene", "canvas": "model", "scene": {"title": "A simple lamp", "final": True, "model": {"parts": [
    {"name": "Base", "shape": "cylinder", "size": [1, 0.2, 1], "pos": [0, 0.1, 0], "color": "#888888"},
    {"name": "Pole", "shape": "cylinder", "size": [0.1, 1.5, 0.1], "pos": [0, 0.9, 0], "color": "#cccccc"},
    {"name": "Shade", "shape": "cone", "size": [0.8, 0.5, 0.8], "pos": [0, 1.7, 0], "color": "#F2B84B"}], "steps": []}}}


def contextmenu(view, fx, fy, selector=".canvas"):
    """A right click at the fraction (fx, fy) of SELECTOR's box."""
    wk.run_js(view, "const c = document.querySelector(%s); const r = c.getBoundingClientRect();"
                    " c.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true, button: 2,"
                    " clientX: r.left + r.width * %f, clientY: r.top + r.height * %f})); return 1" % (json.dumps(selector), fx, fy))
    wk.wait_for(view, "return !!document.querySelector('.menu')", "the board's menu")


def escape(view):
    wk.run_js(view, "window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true})); return 1")


def studio_views(s):
    """Each view of the whiteboard, shot once; returns the geometry faults found."""
    v, look = s.view, s.look

    load(v, "studio.html", ".ask")
    wk.wait_for(v, "return !!document.querySelector('.empty')", "the empty board")
    look("empty", ".tools > *, .hands > button, .winbtns > button, .mark", ".ask > *", ".empty")
    click(v, ".tools button", "Shapes")
    look("shapes", ".tools > *, .hands > button, .winbtns > button, .mark")
    click(v, ".tools button", "Light board")
    look("light-board", ".empty")
    click(v, ".tools button", "Dark board")
    click(v, ".hands button", "Gestures")
    wk.wait_for(v, "return !!document.querySelector('.hand-guide-pop')", "the gesture guide")
    look("gestures", ".hand-guide-pop", ".hand-guide-pop .card")
    click(v, ".hands button", "Gestures")
    click(v, ".hands button", "Hands")
    wk.wait_for(v, "return [...document.querySelectorAll('.hands button')].some((b) => b.textContent.trim() === 'Air draw')", "hands on")
    look("hands-on", ".tools > *, .hands > button, .winbtns > button, .mark")
    click(v, ".hands button", "Hands")
    click(v, ".hand-guide-pop .close")
    for name, fx, fy in (("menu-board", 0.5, 0.4), ("menu-corner", 0.99, 0.99)):
        contextmenu(v, fx, fy)
        look(name, ".menu", ".menu button")
        escape(v)
    click(v, ".tools button", "Tidy")
    wk.wait_for(v, "return !!document.querySelector('.notice')", "the tidy notice")
    look("notice-tidy", ".notice", ".ask")
    click(v, ".tools button", "Blender")
    look("notice-blender", ".notice")
    click(v, ".tools button", "Dictate")
    wk.wait_for(v, "return /icrophone|isten/.test(document.querySelector('.notice')?.textContent || '')", "the dictation notice")
    look("notice-dictate", ".notice")
    click(v, ".ask button", "3D")
    look("notice-3d", ".notice")
    wk.run_js(v, "document.querySelector('.board').dispatchEvent(new DragEvent('dragover', {bubbles: true, cancelable: true})); return 1")
    look("drop-zone", ".drop-zone")
    wk.run_js(v, "document.querySelector('.board').dispatchEvent(new DragEvent('dragleave', {bubbles: true})); return 1")
    fire(v, SCENE_2D)
    wk.wait_for(v, "return !!document.querySelector('.caption')", "the drawn scene's caption")
    look("scene-2d", ".caption", ".ask")
    fire(v, CARD)
    fire(v, SCENE_3D)
    wk.wait_for(v, "return document.querySelectorAll('.embed').length >= 2", "the card and the 3D scene")
    wk.pause(1500)  # the view flies to what was added
    look("card-3d")
    fire(v, MODEL)
    wk.run_js(v, ADD_FILES)
    wk.wait_for(v, "return window.__added !== 'pending'", "the opened files", 30)
    assert wk.run_js(v, "return window.__added") == "ok", wk.run_js(v, "return window.__added")
    wk.run_js(v, "window.__studio.fitAll(); return 1")
    wk.pause(1500)
    look("embeds")
    wk.run_js(v, "document.querySelectorAll('.embed')[0].dispatchEvent(new MouseEvent('mouseover', {bubbles: true})); return 1")
    contextmenu(v, 0.5, 0.5, ".embed:last-of-type")
    look("menu-embed", ".menu", ".menu button")
    escape(v)
    click(v, ".tools button", "Text")
    wk.run_js(v, "const c = document.querySelector('.canvas'); const r = c.getBoundingClientRect(); const o = {bubbles: true, pointerId: 1, button: 0, buttons: 1, clientX: r.left + 200, clientY: r.top + 80};"
                 " c.dispatchEvent(new PointerEvent('pointerdown', o)); c.dispatchEvent(new PointerEvent('pointerup', {...o, buttons: 0})); return 1")
    wk.wait_for(v, "return !!document.querySelector('.text-editor')", "the text editor")
    look("text-editor", ".text-editor")
    wk.run_js(v, "document.activeElement.blur(); return 1")
    for _ in range(12):
        click(v, ".new-board")
    wk.wait_for(v, "return document.querySelectorAll('.tab').length >= 13", "thirteen boards")
    look("many-boards", ".tabs > *")
    return s.faults


FAILED_MODEL = [{"type": "scene", "canvas": "model", "scene": {"title": "A long title for a model that takes the whole header",
                                                                 "req": "r1", "model": {"parts": []}}},
                {"type": "model_failed", "req": "r1", "text": ""}]
# Each board view: the events that bring it, what shows it is there, a pause
# for its animation, and the elements that must stay whole and apart.
BOARD_VIEWS = (
    ("scene-2d", [SCENE_2D], ".caption", 2500, (".head > *, .sizes", ".caption, .foot, .canvas")),
    ("card", [CARD], ".card", 0, (".head > *", ".card")),
    ("scene-3d", [SCENE_3D], ".caption", 1500, (".head > *", ".caption, .foot")),
    ("model", [MODEL], ".mv-canvas:not(.blank)", 2500, (".head > *",)),
    ("model-failed", FAILED_MODEL, ".mv-note.failed", 0, (".head > *",)),
)


def board_views(s, letter):
    v = s.view
    load(v, "board.html", ".head")
    click(v, ".sizes button", letter.upper())
    wk.wait_for(v, "return document.querySelector('.sizes button.on')?.textContent.trim() === %s" % json.dumps(letter.upper()), "the size")
    s.look("empty", ".head > *", ".empty")
    for name, events, ready, ms, selectors in BOARD_VIEWS:
        for e in events:
            fire(v, e)
        wk.wait_for(v, "return !!document.querySelector(%s)" % json.dumps(ready), name)
        wk.pause(ms)
        s.look(name, *selectors)
    return s.faults


def hand_views(s):
    v = s.view

    def look(name, *selectors):
        s.look(name, *selectors)
        s.faults.extend("%s: text cut off: %s" % (name, t) for t in clipped_text(v, ".status span, .camera-note"))

    def button(label):
        click(v, ".hand header button[aria-label=%s]" % json.dumps(label))

    load(v, "handmouse.html", ".hand .status span")
    wk.wait_for(v, "return !!document.querySelector('.hand .guide')", "the first-run guide")
    look("first-guide", ".hand > *")
    button("How to use your hands")
    wk.wait_for(v, "return document.querySelector('.status.error') !== null", "the camera message")
    look("camera-error", ".hand > *", ".status > *")
    button("Switch to the phone remote")
    look("camera-error-phone", ".hand > *", ".status > *")
    load(v, "handmouse.html?camera", ".hand .status span")
    wk.wait_for(v, "return !document.querySelector('.status.error') && !/Starting/.test(document.querySelector('.status').textContent)", "the camera on")
    look("camera-on", ".hand > *")
    button("Pause")
    look("paused", ".hand > *")
    button("Resume")
    button("Switch to the phone remote")
    look("phone", ".hand > *")
    return s.faults


STUDIO_SIZES = (("1280x720", (1101, 605)), ("1280x720-maximised", (1280, 720)),
                ("1920x1080", (1500, 907)), ("1920x1080-maximised", (1920, 1080)))
BOARD_SIZES = (("s", (380, 260)), ("m", (600, 400)), ("l", (960, 620)))


def survey():
    """Shots of every view; the faults seen are printed, not failed."""
    pages = [("studio", size, label, studio_views) for label, size in STUDIO_SIZES]
    pages += [("board", size, None, lambda s, letter=letter: board_views(s, letter)) for letter, size in BOARD_SIZES]
    pages += [("hand", (250, 236), None, hand_views)]
    for page, size, label, views in pages:
        s = Survey(page, size, label)
        try:
            views(s)
        except AssertionError as err:
            s.faults.append("stopped: %s" % err)
        for f in s.faults:
            print("# %s: %s" % (os.path.basename(s.dir), f))
        s.close()


def contrast(view, selector, background):
    """The contrast of the text of SELECTOR against BACKGROUND (r, g, b)."""
    rgb = wk.run_js(view, "return getComputedStyle(document.querySelector(%s)).color.match(/[\\d.]+/g).slice(0, 3).map(Number)" % json.dumps(selector))
    a, b = wk.luminance(*reversed(rgb)), wk.luminance(*reversed(background))
    return (max(a, b) + 0.05) / (min(a, b) + 0.05)


def box(view, selector):
    return wk.run_js(view, "const r = document.querySelector(%s)?.getBoundingClientRect(); return r ? [r.left, r.top, r.right, r.bottom] : null"
                     % json.dumps(selector))


def studio_checks(s):
    v = s.view
    load(v, "studio.html", ".ask")
    wk.wait_for(v, "return !!document.querySelector('.empty')", "the empty board")

    def twenty_boards():
        for _ in range(19):
            click(v, ".new-board")
        wk.wait_for(v, "return document.querySelectorAll('.tab').length === 20", "twenty boards")
        s.shot("twenty-boards")
        faults = outside_or_overlapping(v, ".tabs > *")
        assert not faults, faults
        # The board under the tabs starts below their last row.
        assert box(v, ".board")[1] >= box(v, ".tabs")[3] - 0.5

    def notice_over_guide():
        click(v, ".hands button", "Gestures")
        click(v, ".tools button", "Tidy")
        wk.wait_for(v, "return !!document.querySelector('.notice')", "the notice")
        s.shot("notice-over-guide")
        hidden = wk.run_js(v, "const n = document.querySelector('.notice'), r = n.getBoundingClientRect();"
                              " return [0.1, 0.5, 0.9].filter((f) => !n.contains(document.elementFromPoint(r.left + r.width * f, r.top + r.height / 2)))")
        click(v, ".hands button", "Gestures")
        assert hidden == [], "the notice is covered at %s of its width" % hidden

    def light_board_words():
        click(v, ".tools button", "Light board")
        s.shot("light-board")
        for sel in (".empty h2", ".empty p"):
            c = contrast(v, sel, (0xF7, 0xF7, 0xF4))
            assert c >= 4.5, "%s against the light board: contrast %.1f" % (sel, c)
        click(v, ".tools button", "Dark board")

    def choices_look_like_choices():
        click(v, ".tools button", "Shapes")
        click(v, ".hands button", "Gestures")
        looks = wk.run_js(v, "return [...document.querySelectorAll('select')].map((e) => { const c = getComputedStyle(e);"
                             " return [e.getAttribute('aria-label'), c.backgroundImage.includes('gradient'), parseFloat(c.paddingRight)] })")
        click(v, ".hands button", "Gestures")
        assert len(looks) == 2, looks
        for label, arrow, room in looks:
            assert arrow and room >= 20, "the %s choice shows no arrow of its own: %s" % (label, looks)

    return [("every one of twenty board tabs and New board are whole and in sight", twenty_boards),
            ("a notice shows above the open gesture guide", notice_over_guide),
            ("the empty light board's words stand out from it", light_board_words),
            ("the shape and camera choices show their arrow", choices_look_like_choices)]


def board_checks(s, letter):
    v = s.view
    load(v, "board.html", ".head")
    click(v, ".sizes button", letter.upper())
    wk.wait_for(v, "return document.querySelector('.sizes button.on')?.textContent.trim() === %s" % json.dumps(letter.upper()), "the size")

    def scene_clear_of_caption():
        fire(v, SCENE_2D)
        wk.wait_for(v, "return !!document.querySelector('.caption')", "the caption")
        s.shot("scene-2d")
        drawing, main = box(v, ".main > .canvas"), box(v, ".main")
        assert drawing[0] >= main[0] and drawing[2] <= main[2] + 0.5 and drawing[3] <= main[3] + 0.5, (drawing, main)
        assert drawing[3] <= box(v, ".caption")[1] + 0.5, "the drawing runs under the caption: %s %s" % (drawing, box(v, ".caption"))

    def no_earlier_model():
        fire(v, MODEL)
        wk.wait_for(v, "return getComputedStyle(document.querySelector('.mv-canvas')).visibility === 'visible'", "the lamp")
        for e in FAILED_MODEL:
            fire(v, e)
        wk.wait_for(v, "return !!document.querySelector('.mv-note.failed')", "the failure")
        s.shot("model-failed")
        shown = wk.run_js(v, "return getComputedStyle(document.querySelector('.mv-canvas')).visibility")
        assert shown == "hidden", "the lamp is still shown under another model's failure"

    return [("the drawn scene stays inside the board and clear of its caption (%s)" % letter.upper(), scene_clear_of_caption),
            ("a model that could not be built shows no earlier model (%s)" % letter.upper(), no_earlier_model)]


def hand_checks(s):
    v = s.view
    load(v, "handmouse.html", ".hand .status span")

    def phone_note():
        if wk.run_js(v, "return typeof RTCPeerConnection === 'function'"):
            print("# this WebKitGTK has WebRTC; the phone button switches to the phone remote")
            return
        wk.wait_for(v, "return document.querySelector('.status.error') !== null", "the camera message")
        click(v, ".hand header button[aria-label='Switch to the phone remote']")
        s.shot("phone-note")
        note = wk.run_js(v, "const n = document.querySelector('.camera-note'); return n && [n.textContent, n.scrollHeight <= n.clientHeight]")
        assert note and "needs WebRTC" in note[0] and note[1], "the phone remote's note is not shown whole: %s" % note
        faults = outside_or_overlapping(v, ".hand > *")
        assert not faults, faults

    return [("the phone button says why it cannot switch, whole, also under a camera message", phone_note)]


def main():
    results = []

    def run(survey, cases):
        for name, fn in cases:
            try:
                fn()
                results.append(True)
                print("ok - %s %s: %s" % (survey.page, survey.dir.rsplit("-", 1)[-1], name))
            except Exception as err:
                results.append(False)
                print("not ok - %s %s: %s\n  %s" % (survey.page, survey.dir.rsplit("-", 1)[-1], name, err))
        survey.close()

    for label, size in STUDIO_SIZES[0::2]:
        s = Survey("studio-check", size, label)
        run(s, studio_checks(s))
    for letter, size in BOARD_SIZES:
        s = Survey("board-check", size)
        run(s, board_checks(s, letter))
    s = Survey("hand-check", (250, 236))
    run(s, hand_checks(s))
    passed = sum(results)
    print("%d passed, %d failed" % (passed, len(results) - passed))
    return 0 if passed == len(results) else 1


if __name__ == "__main__":
    sys.exit(survey() if "--survey" in sys.argv else main())
