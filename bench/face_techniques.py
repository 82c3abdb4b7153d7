#!/usr/bin/python3
"""What the mascot's moving face costs in a web view, by the way a frame is
drawn, side by side: a bare WebKitGTK window drawn as the panel is (no
hardware acceleration) shows the face at 64 and 26 px, as the panel's home
view does, with a frame every 200 ms (rings turning, body breathing).
Each round launches every technique in turn, so a shared machine's load
falls on all alike; CPU is percent of one core of the window's processes,
the X server and the compositor beside. Run it through
tests/x11/with_display.sh:

  face_techniques.py [--seconds 20] [--rounds 5] [--only attributes,style,...]

  attributes  SVG transform attributes set on each frame
  style       CSS transforms set on each frame (no attribute)
  dash        the rings turned by their dash offset, the body by a CSS scale
  canvas      the face drawn on a 2D canvas on each frame
  sprite      frames drawn once: each ring a strip of turned frames shown
              by its background position, the body an image scaled by a
              CSS transform
  still       one frame and no more (the yardstick)"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_program as rp  # noqa: E402

FACE = """<svg class="face" width="{size}" height="{size}" viewBox="0 0 120 120">
<defs><linearGradient id="r{n}" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#40D4FF"/>
<stop offset="1" stop-color="#B05BFF"/></linearGradient>
<radialGradient id="b{n}" cx="0.4" cy="0.34" r="0.72"><stop offset="0" stop-color="#FFFFFF"/>
<stop offset="0.25" stop-color="#A6F1FF"/><stop offset="0.5" stop-color="#7FA6FF"/>
<stop offset="0.75" stop-color="#8A63FF"/><stop offset="1" stop-color="#2A1470"/></radialGradient></defs>
<circle class="ring" cx="60" cy="60" r="52" fill="none" stroke="url(#r{n})" stroke-width="3.2"
 stroke-linecap="round" stroke-dasharray="230 97"/>
<circle class="back" cx="60" cy="60" r="47" fill="none" stroke="url(#r{n})" stroke-width="1.2"
 stroke-linecap="round" stroke-dasharray="60 40" opacity="0.7"/>
<g class="body"><circle cx="60" cy="60" r="42" fill="url(#b{n})"/>
<rect x="41.5" y="55" width="9" height="12" rx="4.5" fill="#1A1240"/>
<rect x="69.5" y="55" width="9" height="12" rx="4.5" fill="#1A1240"/></g></svg>"""

SCRIPT = {
    "attributes": """
function draw(f, t, ring, back, scale) {
  f.querySelector('.ring').setAttribute('transform', `rotate(${ring} 60 60)`)
  f.querySelector('.back').setAttribute('transform', `rotate(${back} 60 60)`)
  f.querySelector('.body').setAttribute('transform', `translate(60 60) scale(${scale}) translate(-60 -60)`)
}""",
    "style": """
function draw(f, t, ring, back, scale) {
  f.querySelector('.ring').style.transform = `rotate(${ring}deg)`
  f.querySelector('.back').style.transform = `rotate(${back}deg)`
  f.querySelector('.body').style.transform = `scale(${scale})`
}""",
    "dash": """
function draw(f, t, ring, back, scale) {
  f.querySelector('.ring').style.strokeDashoffset = -ring / 360 * 2 * Math.PI * 52
  f.querySelector('.back').style.strokeDashoffset = -back / 360 * 2 * Math.PI * 47
  f.querySelector('.body').style.transform = `scale(${scale})`
}""",
    "canvas": """
function draw(f, t, ring, back, scale) {
  const c = f.getContext('2d'), k = f.width / 120
  c.setTransform(k, 0, 0, k, 0, 0)
  c.clearRect(0, 0, 120, 120)
  const g = c.createLinearGradient(0, 0, 120, 120)
  g.addColorStop(0, '#40D4FF'); g.addColorStop(1, '#B05BFF')
  c.strokeStyle = g; c.lineCap = 'round'
  c.lineWidth = 3.2; c.setLineDash([230, 97]); c.beginPath()
  c.arc(60, 60, 52, ring * Math.PI / 180, ring * Math.PI / 180 + 2 * Math.PI); c.stroke()
  c.globalAlpha = 0.7; c.lineWidth = 1.2; c.setLineDash([60, 40]); c.beginPath()
  c.arc(60, 60, 47, back * Math.PI / 180, back * Math.PI / 180 + 2 * Math.PI); c.stroke()
  c.globalAlpha = 1; c.setLineDash([])
  c.translate(60, 60); c.scale(scale, scale); c.translate(-60, -60)
  const b = c.createRadialGradient(48, 40.8, 0, 48, 40.8, 86.4)
  ;['#FFFFFF', '#A6F1FF', '#7FA6FF', '#8A63FF', '#2A1470'].forEach((s, i) => b.addColorStop(i / 4, s))
  c.fillStyle = b; c.beginPath(); c.arc(60, 60, 42, 0, 2 * Math.PI); c.fill()
  c.fillStyle = '#1A1240'; c.fillRect(41.5, 55, 9, 12); c.fillRect(69.5, 55, 9, 12)
}""",
}
SCRIPT["sprite"] = """
const STEPS = 40
function strip(size, radius, width, dashes, alpha) {
  const c = document.createElement('canvas'), k = size / 120
  c.width = size * STEPS; c.height = size
  const x = c.getContext('2d')
  for (let i = 0; i < STEPS; i++) {
    x.setTransform(k, 0, 0, k, i * size, 0)
    const g = x.createLinearGradient(8, 8, 112, 112)
    g.addColorStop(0, '#40D4FF'); g.addColorStop(1, '#B05BFF')
    x.strokeStyle = g; x.lineCap = 'round'; x.lineWidth = width; x.globalAlpha = alpha
    x.setLineDash(dashes); x.lineDashOffset = -i / STEPS * dashes.reduce((a, b) => a + b, 0)
    x.beginPath(); x.arc(60, 60, radius, 0, 2 * Math.PI); x.stroke()
  }
  return c.toDataURL()
}
function body(size) {
  const c = document.createElement('canvas'), k = size / 120
  c.width = c.height = size
  const x = c.getContext('2d')
  x.setTransform(k, 0, 0, k, 0, 0)
  const b = x.createRadialGradient(51.6, 46.6, 0, 51.6, 46.6, 60.5)
  ;['#FFFFFF', '#A6F1FF', '#7FA6FF', '#8A63FF', '#2A1470'].forEach((s, i) => b.addColorStop(i / 4, s))
  x.fillStyle = b; x.beginPath(); x.arc(60, 60, 42, 0, 2 * Math.PI); x.fill()
  x.fillStyle = '#1A1240'; x.fillRect(41.5, 55, 9, 12); x.fillRect(69.5, 55, 9, 12)
  return c.toDataURL()
}
function layer(f, url, size, wide) {
  const d = document.createElement('div')
  d.style.cssText = `position:absolute;inset:0;background:url(${url}) 0 0/${wide ? size * STEPS : size}px ${size}px no-repeat`
  f.appendChild(d)
  return d
}
for (const f of document.querySelectorAll('.face')) {
  const size = f.offsetWidth
  f.layers = [layer(f, strip(size, 52, 3.2, [230, 97], 1), size, true),
              layer(f, strip(size, 47, 1.2, [60, 40, 60, 40, 60, 40], 0.7), size, true),
              layer(f, body(size), size, false)]
}
function draw(f, t, ring, back, scale) {
  const size = f.offsetWidth, step = (a) => ((Math.round(((a % 360) + 360) % 360 / 360 * STEPS) % STEPS))
  f.layers[0].style.backgroundPositionX = `${-step(ring) * size}px`
  f.layers[1].style.backgroundPositionX = `${-step(back) * size}px`
  f.layers[2].style.transform = `scale(${scale})`
}"""
SCRIPT["still"] = SCRIPT["style"]

PAGE = """<!doctype html><meta charset="utf-8">
<style>body{{margin:0;background:#0b0e1a;color:#e8ecf5;font:14px sans-serif}}
.face *{{transform-origin:60px 60px}} .face{{display:block;margin:24px}}</style>
<body>{faces}<p style="margin:24px">The face, drawn by {name}.</p>
<script>{script}
const faces = [...document.querySelectorAll('.face')]
const start = performance.now()
let ring = 0, back = 0, last = start
function frame() {{
  const now = performance.now(), dt = (now - last) / 1000, t = (now - start) / 1000
  last = now
  ring = (ring + dt / 8 * 360) % 360
  back = (back - dt / 12.8 * 360) % 360
  faces.forEach((f) => draw(f, t, ring, back, 1 + 0.015 * Math.sin(1.9 * t)))
  if ({moving}) setTimeout(frame, 200 - Date.now() % 200)
}}
frame()
</script></body>"""

WINDOW = """
import sys, gi
gi.require_version("Gtk", "3.0"); gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2
w = Gtk.Window(title="Face bench"); w.set_default_size(420, 640); w.move(1480, 376)
w.connect("destroy", Gtk.main_quit)
v = WebKit2.WebView()
v.get_settings().set_hardware_acceleration_policy(WebKit2.HardwareAccelerationPolicy.NEVER)
v.load_uri("file://" + sys.argv[1]); w.add(v); w.show_all(); Gtk.main()
"""


def page(name, folder):
    if name == "canvas":
        faces = "".join('<canvas class="face" width="%d" height="%d"></canvas>' % (s, s) for s in (64, 26))
    elif name == "sprite":
        faces = "".join('<div class="face" style="position:relative;width:%dpx;height:%dpx"></div>' % (s, s)
                        for s in (64, 26))
    else:
        faces = "".join(FACE.format(size=s, n=s) for s in (64, 26))
    path = os.path.join(folder, name + ".html")
    with open(path, "w") as f:
        f.write(PAGE.format(faces=faces, name=name, script=SCRIPT[name], moving="true" if name != "still" else "false"))
    return path


def one(name, folder, seconds):
    window = subprocess.Popen(["/usr/bin/python3", "-c", WINDOW, page(name, folder)])
    try:
        if not rp.wait_for(lambda: rp.window_named("Face bench"), 30):
            sys.exit("the bench window did not appear")
        time.sleep(4)
        display = rp.display_processes()
        pids = rp.tree(window.pid)
        shares = rp.cpu_over(pids + display, seconds)
        return sum(shares.get(p, 0) for p in pids), sum(shares.get(p, 0) for p in display)
    finally:
        rp.end(window)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", default="attributes,style,dash,canvas,sprite,still")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("run this through tests/x11/with_display.sh")
    names = args.only.split(",")
    print("face techniques, %s, %d cores, load %.1f %.1f %.1f" % (time.strftime("%Y-%m-%d %H:%M"), os.cpu_count(),
                                                                 *os.getloadavg()), flush=True)
    seen = {n: ([], []) for n in names}
    with tempfile.TemporaryDirectory() as folder:
        for r in range(args.rounds):
            for name in names:
                web, display = one(name, folder, args.seconds)
                seen[name][0].append(web)
                seen[name][1].append(display)
                print("round %d %-10s %.2f %% (display %.2f), load %.1f" % (r + 1, name, web, display,
                                                                           os.getloadavg()[0]), flush=True)
    for name, (web, display) in seen.items():
        print("%-10s web view %s  |  display %s" % (name, rp.summary(web, "%"), rp.summary(display, "%")))


if __name__ == "__main__":
    main()
