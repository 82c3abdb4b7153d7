# Mentovo's Blender build script: turns a 3D recipe (JSON) into a GLB file
# with one named node per part, and optionally a square preview picture.
#
#   blender -b --factory-startup --python qev_build.py -- recipe.json out.glb [preview.png]
#
# The recipe is data only: nothing in it is executed, every number is clamped,
# and its texts never become paths or operator names. The program reads only
# the marker lines printed here (QEV_OK, QEV_RENDER, QEV_ERR): Blender's own
# exit code says nothing about the script. Written for Blender 3.4 and 4.x;
# every setting whose name changed between them is tried and skipped when absent.

import json
import math
import re
import sys

import bmesh
import bpy
from mathutils import Euler, Matrix, Vector

S = 0.01  # recipe centimetres to Blender metres
MAX_PARTS = 80
MAX_MODS = 8
MAX_PROFILE = 200
MAX_PATH = 200
MAX_OUTLINE = 400
MAX_BALLS = 60
MAX_TEXT = 60
MAX_ID = 40
MAX_LABEL = 80
MAX_INFO = 300
MAX_ERROR = 300
# Faces a whole recipe may ask for before copy counts and subdivision levels
# are lowered, so that a recipe cannot multiply into billions of faces.
FACE_BUDGET = 500000
MIN_SIZE = 0.0001  # no axis below 0.1 mm
MIN_BEVEL = 0.0005
SMOOTH_ANGLE = math.radians(35)

PRESETS = {
    "metal": (1.0, 0.35, 0.0),
    "brushed-metal": (1.0, 0.45, 0.0),
    "chrome": (1.0, 0.05, 0.0),
    "glass": (0.0, 0.02, 1.0),
    "plastic": (0.0, 0.4, 0.0),
    "rubber": (0.0, 0.85, 0.0),
    "wood": (0.0, 0.6, 0.0),
    "ceramic": (0.0, 0.15, 0.0),
    "paint": (0.0, 0.3, 0.0),
    "emission": (0.0, 0.5, 0.0),
    "fabric": (0.0, 0.95, 0.0),
}

SHAPES = ("box", "cylinder", "sphere", "cone", "torus", "capsule", "wedge",
          "lathe", "pipe", "extrude", "blob", "text")
POINT_SHAPES = ("blob", "pipe", "extrude", "lathe")
BEVELLED_SHAPES = ("box", "wedge", "extrude", "cylinder", "cone")
ROUND_SHAPES = ("blob", "sphere", "capsule")
MOD_KEYS = ("bevel", "subsurf", "solidify", "array", "mirror", "hole", "radial",
            "taper", "bend", "twist", "smooth")

# Helper objects carry a '.', which no part id can hold, so that they never
# take a part's name.
CUTTER_PREFIX = "qev.cutter."
PIVOT_PREFIX = "qev.pivot."


# ---------------------------------------------------------------- reading

def num(value, default, lo=-10000.0, hi=10000.0):
    try:
        f = float(value)
    except (TypeError, ValueError, OverflowError):
        return default
    if math.isnan(f):
        return default
    return max(lo, min(hi, f))


def whole(value, default, lo, hi):
    return int(round(num(value, default, lo, hi)))


def vec3(value, default, lo=-10000.0, hi=10000.0):
    if not isinstance(value, list) or len(value) != 3:
        return tuple(default)
    return tuple(num(v, d, lo, hi) for v, d in zip(value, default))


def choice(value, options, default):
    """`value` when it is one of the names in `options` (any other JSON
    value, a list or an object included, gives the default)."""
    return value if isinstance(value, str) and value in options else default


def text(value, default, limit):
    if not isinstance(value, str):
        return default
    return value[:limit]


def points(value, limit, width, what):
    """Up to `limit` points of `width` numbers; an element that is not a list
    of that many numbers is a broken recipe."""
    if not isinstance(value, list):
        return []
    out = []
    for i, point in enumerate(value[:limit]):
        if not isinstance(point, list) or len(point) < width:
            raise ValueError("%s point %d is not a list of %d numbers" % (what, i, width))
        out.append(tuple(num(v, 0.0) for v in point[:width]))
    return out


def position(v):
    return Vector((v[0] * S, -v[2] * S, v[1] * S))


def extent(v):
    return Vector((max(abs(v[0]) * S, MIN_SIZE), max(abs(v[2]) * S, MIN_SIZE),
                   max(abs(v[1]) * S, MIN_SIZE)))


def rotation(v):
    return Euler((math.radians(v[0]), math.radians(-v[2]), math.radians(v[1])), 'XZY')


def linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def colour(value):
    if isinstance(value, str) and re.fullmatch(r"#?[0-9a-fA-F]{6}", value):
        h = value.lstrip("#")
        return tuple(linear(int(h[i:i + 2], 16) / 255.0) for i in (0, 2, 4)) + (1.0,)
    return (0.8, 0.8, 0.8, 1.0)


# ---------------------------------------------------------------- node ids

def part_ids(parts):
    """The node name of every part built (None for elements that are skipped):
    letters, digits, '_' and '-' only, at most 40, and unique, a repeated id
    taking the first free "-2", "-3", ... The studio page names nodes the
    same way."""
    ids = []
    taken = set()
    for i, part in enumerate(parts[:MAX_PARTS]):
        if not isinstance(part, dict):
            ids.append(None)
            continue
        raw = part.get("id")
        base = re.sub(r"[^A-Za-z0-9_-]", "", raw)[:MAX_ID] if isinstance(raw, str) else ""
        if not base:
            base = "part%d" % i
        name = base
        n = 2
        while name in taken:
            suffix = "-%d" % n
            name = base[:MAX_ID - len(suffix)] + suffix
            n += 1
        taken.add(name)
        ids.append(name)
    return ids


# ---------------------------------------------------------------- face budget

def base_faces(part, shape):
    """A rough count of the faces a part's shape makes before its modifiers."""
    if shape in ("box", "wedge"):
        return 120
    if shape in ("cylinder", "cone"):
        return 600
    if shape in ("sphere", "capsule"):
        return 48 * 24
    if shape == "torus":
        return 64 * 24
    if shape == "lathe":
        n = len(part.get("profile")) if isinstance(part.get("profile"), list) else 2
        return 64 * max(1, min(n, MAX_PROFILE) - 1)
    if shape == "pipe":
        n = len(part.get("path")) if isinstance(part.get("path"), list) else 2
        return 16 * 28 * max(1, min(n, MAX_PATH) - 1)
    if shape == "extrude":
        n = len(part.get("outline")) if isinstance(part.get("outline"), list) else 4
        return 8 * 5 * max(4, min(n, MAX_OUTLINE))
    if shape == "blob":
        n = len(part.get("balls")) if isinstance(part.get("balls"), list) else 1
        return 30000 * max(1, min(n, MAX_BALLS))
    if shape == "text":
        return 400 * max(1, len(text(part.get("text"), "QEV", MAX_TEXT)))
    return 120


def mod_kind(mod):
    for key in MOD_KEYS:
        if key in mod:
            return key
    return None


def knobs(part):
    """The multiplying modifiers of a part: [mod index, kind, value]."""
    out = []
    mods = part.get("mods") if isinstance(part.get("mods"), list) else []
    for j, mod in enumerate(mods[:MAX_MODS]):
        if not isinstance(mod, dict):
            continue
        kind = mod_kind(mod)
        v = mod.get(kind)
        if kind == "subsurf":
            out.append([j, kind, whole(v, 1, 0, 3)])
        elif kind == "array" and isinstance(v, dict):
            out.append([j, kind, whole(v.get("count"), 2, 1, 64)])
        elif kind == "radial" and isinstance(v, dict):
            out.append([j, kind, whole(v.get("count"), 4, 2, 64)])
        elif kind in ("mirror", "solidify"):
            out.append([j, kind, 2])
    return out


def estimate(base, shape, part_knobs):
    faces = base
    subdivided = False
    for _, kind, value in part_knobs:
        if kind == "subsurf":
            faces *= 4 ** value
            subdivided = True
        else:
            faces *= value
    if shape in ROUND_SHAPES and not subdivided:
        faces *= 4
    return faces


def lower_one(part_knobs):
    """Lowers the knob that gives most back; False when none can go lower."""
    best = None
    for knob in part_knobs:
        _, kind, value = knob
        if kind == "subsurf" and value > 0:
            gain = 4.0
        elif kind == "array" and value > 1:
            gain = value / max(1, value // 2)
        elif kind == "radial" and value > 2:
            gain = value / max(2, value // 2)
        else:
            continue
        if best is None or gain > best[0]:
            best = (gain, knob)
    if best is None:
        return False
    knob = best[1]
    if knob[1] == "subsurf":
        knob[2] -= 1
    else:
        knob[2] = max(1 if knob[1] == "array" else 2, knob[2] // 2)
    return True


def face_plan(parts):
    """Per part index, the lowered values {mod index: value} that keep the
    whole recipe within FACE_BUDGET; the largest parts give way first."""
    entries = []
    for i, part in enumerate(parts[:MAX_PARTS]):
        if not isinstance(part, dict):
            continue
        shape = choice(part.get("shape"), SHAPES, "box")
        entry = {"i": i, "shape": shape, "base": base_faces(part, shape), "knobs": knobs(part)}
        entry["faces"] = estimate(entry["base"], shape, entry["knobs"])
        entries.append(entry)
    total = sum(e["faces"] for e in entries)
    movable = list(entries)
    while total > FACE_BUDGET and movable:
        biggest = max(movable, key=lambda e: e["faces"])
        if not lower_one(biggest["knobs"]):
            movable.remove(biggest)
            continue
        before = biggest["faces"]
        biggest["faces"] = estimate(biggest["base"], biggest["shape"], biggest["knobs"])
        total += biggest["faces"] - before
    return {e["i"]: {j: value for j, _, value in e["knobs"]} for e in entries}


# ---------------------------------------------------------------- meshes

def link(obj):
    bpy.context.scene.collection.objects.link(obj)
    return obj


def mesh_object(name, bm):
    mesh = bpy.data.meshes.new(name)
    bm.to_mesh(mesh)
    bm.free()
    return link(bpy.data.objects.new(name, mesh))


def scaled(bm, size):
    bmesh.ops.scale(bm, vec=size, verts=bm.verts)
    return bm


def unit_box():
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=1.0)
    return bm


def unit_cylinder(top_radius=0.5):
    bm = bmesh.new()
    bmesh.ops.create_cone(bm, cap_ends=True, cap_tris=False, segments=48,
                          radius1=0.5, radius2=top_radius, depth=1.0)
    return bm


def unit_sphere():
    bm = bmesh.new()
    bmesh.ops.create_uvsphere(bm, u_segments=48, v_segments=24, radius=0.5)
    return bm


def unit_torus(ring=0.375, tube=0.125, around=64, across=24):
    bm = bmesh.new()
    rows = []
    for a in range(around):
        u = 2 * math.pi * a / around
        row = []
        for b in range(across):
            v = 2 * math.pi * b / across
            r = ring + tube * math.cos(v)
            row.append(bm.verts.new((r * math.cos(u), r * math.sin(u), tube * math.sin(v))))
        rows.append(row)
    for a in range(around):
        for b in range(across):
            a2, b2 = (a + 1) % around, (b + 1) % across
            bm.faces.new((rows[a][b], rows[a2][b], rows[a2][b2], rows[a][b2]))
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    return bm


def wedge(size):
    bm = unit_box()
    for v in bm.verts:
        if v.co.z > 0 and v.co.y > 0:  # the top back edge goes down to the bottom
            v.co.z = -0.5
    bmesh.ops.remove_doubles(bm, verts=bm.verts, dist=1e-6)
    bmesh.ops.dissolve_degenerate(bm, edges=bm.edges, dist=1e-6)
    return scaled(bm, size)


def capsule(size):
    w, d, h = size.x, size.y, size.z
    m = min(w, d)
    bm = scaled(unit_sphere(), Vector((w, d, min(h, m))))
    pull = max(0.0, h - m) / 2
    for v in bm.verts:
        if v.co.z > 1e-9:
            v.co.z += pull
        elif v.co.z < -1e-9:
            v.co.z -= pull
    return bm


def solid(shape, part):
    size = extent(vec3(part.get("size"), (1.0, 1.0, 1.0)))
    if shape == "cylinder":
        return scaled(unit_cylinder(), size)
    if shape == "cone":
        return scaled(unit_cylinder(0.0), size)
    if shape == "sphere":
        return scaled(unit_sphere(), size)
    if shape == "torus":
        return scaled(unit_torus(), size)
    if shape == "capsule":
        return capsule(size)
    if shape == "wedge":
        return wedge(size)
    return scaled(unit_box(), size)


def mean(values):
    return sum(values) / len(values) if values else 0.0


def centre_of(pts):
    return tuple(mean([p[k] for p in pts]) for k in range(3))


def lathe(name, part):
    profile = points(part.get("profile"), MAX_PROFILE, 2, "profile")
    if not profile:
        profile = [(5.0, 0.0), (5.0, 10.0)]
    bm = bmesh.new()
    verts = [bm.verts.new((max(0.0, r) * S, 0.0, h * S)) for r, h in profile]
    for a, b in zip(verts, verts[1:]):
        bm.edges.new((a, b))
    obj = mesh_object(name, bm)
    screw = obj.modifiers.new("qev.lathe", 'SCREW')
    screw.axis = 'Z'
    screw.angle = 2 * math.pi
    screw.steps = 64
    screw.render_steps = 64
    screw.use_merge_vertices = True
    screw.merge_threshold = 1e-5
    screw.use_normal_calculate = True
    return obj, (0.0, mean([h for _, h in profile]), 0.0)


def from_evaluated(name, source):
    """A mesh object made from what a curve, text or metaball object shows;
    the source goes."""
    depsgraph = bpy.context.evaluated_depsgraph_get()
    mesh = bpy.data.meshes.new_from_object(source.evaluated_get(depsgraph))
    data = source.data
    bpy.data.objects.remove(source, do_unlink=True)
    if isinstance(data, bpy.types.MetaBall):
        bpy.data.metaballs.remove(data)
    else:
        bpy.data.curves.remove(data)
    mesh.name = name
    return link(bpy.data.objects.new(name, mesh))


def pipe(name, part):
    path = points(part.get("path"), MAX_PATH, 3, "path")
    if len(path) < 2:
        path = [(0.0, 0.0, 0.0), (0.0, 10.0, 0.0)]
    radius = max(0.1, num(part.get("radius"), 0.5, 0.01, 200.0))
    curve = bpy.data.curves.new("qev pipe", 'CURVE')
    curve.dimensions = '3D'
    curve.resolution_u = 16
    curve.bevel_depth = radius * S
    curve.bevel_resolution = 6
    curve.use_fill_caps = True
    spline = curve.splines.new('BEZIER')
    spline.bezier_points.add(len(path) - 1)
    for point, p in zip(spline.bezier_points, path):
        point.co = position(p)
        point.handle_left_type = 'AUTO'
        point.handle_right_type = 'AUTO'
    source = link(bpy.data.objects.new("qev pipe", curve))
    return from_evaluated(name, source), centre_of(path)


def corner_cut(outline, rounds=3):
    for _ in range(rounds):
        cut = []
        for i, a in enumerate(outline):
            b = outline[(i + 1) % len(outline)]
            cut.append((0.75 * a[0] + 0.25 * b[0], 0.75 * a[1] + 0.25 * b[1]))
            cut.append((0.25 * a[0] + 0.75 * b[0], 0.25 * a[1] + 0.75 * b[1]))
        outline = cut
    return outline


def without_repeats(outline):
    out = []
    for p in outline:
        if not out or abs(p[0] - out[-1][0]) > 1e-9 or abs(p[1] - out[-1][1]) > 1e-9:
            out.append(p)
    while len(out) > 1 and abs(out[0][0] - out[-1][0]) <= 1e-9 and abs(out[0][1] - out[-1][1]) <= 1e-9:
        out.pop()
    return out


def extrude(name, part):
    outline = without_repeats(points(part.get("outline"), MAX_OUTLINE, 2, "outline"))
    if len(outline) < 3:
        outline = [(-5.0, -5.0), (5.0, -5.0), (5.0, 5.0), (-5.0, 5.0)]
    centre = (mean([p[0] for p in outline]), mean([p[1] for p in outline]), 0.0)
    if len(outline) >= 6 and part.get("sharp") is not True:
        outline = corner_cut(outline)
    depth = num(part.get("depth"), 1.0, 0.05, 500.0) * S
    bm = bmesh.new()
    front = [bm.verts.new((x * S, -depth / 2, y * S)) for x, y in outline]
    back = [bm.verts.new((x * S, depth / 2, y * S)) for x, y in outline]
    bm.faces.new(front)
    bm.faces.new(list(reversed(back)))
    n = len(outline)
    for i in range(n):
        j = (i + 1) % n
        bm.faces.new((front[i], back[i], back[j], front[j]))
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    return mesh_object(name, bm), centre


def blob(name, part):
    balls = []
    for ball in (part.get("balls") if isinstance(part.get("balls"), list) else [])[:MAX_BALLS]:
        if not isinstance(ball, dict):
            continue
        centre = vec3(ball.get("pos"), (0.0, 0.0, 0.0))
        radius = num(ball.get("r"), 2.0, 0.1, 300.0)
        size = ball.get("size")
        ratios = None
        if isinstance(size, list):
            s = extent(vec3(size, (1.0, 1.0, 1.0), 0.0, 600.0))
            largest = max(s)
            radius = largest / 2 / S
            ratios = tuple(max(0.05, c / largest) for c in s)
        balls.append((centre, radius, ratios))
    if not balls:
        balls = [((0.0, 0.0, 0.0), 2.0, None)]
    lows = [min(c[k] - r for c, r, _ in balls) for k in range(3)]
    highs = [max(c[k] + r for c, r, _ in balls) for k in range(3)]
    span = max(h - l for h, l in zip(highs, lows)) * S
    # A blob several metres across at 4 mm would make millions of faces.
    resolution = max(0.004, span / 120)
    mball = bpy.data.metaballs.new("qev blob")
    mball.resolution = resolution
    mball.render_resolution = resolution
    mball.threshold = 0.3
    for centre, radius, ratios in balls:
        element = mball.elements.new()
        element.co = position(centre)
        element.radius = radius * S
        if ratios:
            element.type = 'ELLIPSOID'
            element.size_x, element.size_y, element.size_z = ratios
    # A name without a '.', so that no other metaball joins its family.
    source = link(bpy.data.objects.new("qev blob", mball))
    return from_evaluated(name, source), centre_of([c for c, _, _ in balls])


def letters(name, part):
    font = bpy.data.curves.new("qev text", 'FONT')
    font.body = text(part.get("text"), "QEV", MAX_TEXT) or "QEV"
    font.size = num(part.get("textSize"), 4.0, 0.5, 200.0) * S
    font.extrude = num(part.get("depth"), 0.5, 0.0, 50.0) * S / 2
    font.bevel_depth = font.extrude * 0.15
    font.align_x = 'CENTER'
    font.align_y = 'CENTER'
    source = link(bpy.data.objects.new("qev text", font))
    obj = from_evaluated(name, source)
    obj.data.transform(Matrix.Rotation(math.pi / 2, 4, 'X'))  # stand up, facing the front
    return obj


def make_shape(name, shape, part):
    """The part's object and, for parts made of points, the centre of those
    points in recipe coordinates."""
    if shape == "lathe":
        return lathe(name, part)
    if shape == "pipe":
        return pipe(name, part)
    if shape == "extrude":
        return extrude(name, part)
    if shape == "blob":
        return blob(name, part)
    if shape == "text":
        return letters(name, part), None
    return mesh_object(name, solid(shape, part)), None


def placed_at(pos, centre):
    """Where a part goes: points that already lie around "pos" are model
    coordinates, so the part stays at the origin."""
    if centre is None or pos == (0.0, 0.0, 0.0):
        return pos
    to_pos = sum((c - p) ** 2 for c, p in zip(centre, pos))
    to_origin = sum(c ** 2 for c in centre)
    return (0.0, 0.0, 0.0) if to_pos < to_origin else pos


# ---------------------------------------------------------------- materials

def set_input(node, names, value):
    for name in names:
        socket = node.inputs.get(name)
        if socket is None:
            continue
        try:
            socket.default_value = value
            return True
        except (TypeError, ValueError, AttributeError):
            continue
    return False


def set_first(target, settings):
    """The first (attribute, value) this Blender takes."""
    for attribute, value in settings:
        if hasattr(target, attribute):
            try:
                setattr(target, attribute, value)
                return True
            except (TypeError, ValueError, AttributeError):
                continue
    return False


class Materials:
    def __init__(self):
        self.made = {}

    def get(self, spec):
        spec = spec if isinstance(spec, dict) else {}
        preset = choice(spec.get("preset"), PRESETS, "plastic")
        metallic, roughness, transmission = PRESETS[preset]
        base = colour(spec.get("color"))
        if "metallic" in spec:
            metallic = num(spec.get("metallic"), metallic, 0.0, 1.0)
        if "roughness" in spec:
            roughness = num(spec.get("roughness"), roughness, 0.0, 1.0)
        key = (preset, base, roughness, metallic)
        if key not in self.made:
            self.made[key] = self.make(preset, base, metallic, roughness, transmission)
        return self.made[key]

    def make(self, preset, base, metallic, roughness, transmission):
        mat = bpy.data.materials.new("%s-%d" % (preset, len(self.made) + 1))
        mat.use_nodes = True
        mat.diffuse_color = base
        node = mat.node_tree.nodes.get("Principled BSDF")
        if node is None:
            return mat
        set_input(node, ("Base Color",), base)
        set_input(node, ("Metallic",), metallic)
        set_input(node, ("Roughness",), roughness)
        if transmission > 0:
            set_input(node, ("Transmission Weight", "Transmission"), 1.0)
            set_input(node, ("IOR",), 1.45)
            set_input(node, ("Alpha",), 0.22)
            set_first(mat, (("surface_render_method", 'BLENDED'), ("blend_method", 'BLEND')))
            set_first(mat, (("use_backface_culling", False),))
        if preset == "emission":
            set_input(node, ("Emission Color", "Emission"), base)
            set_input(node, ("Emission Strength",), 3.0)
        if preset == "brushed-metal":
            set_input(node, ("Anisotropic", "Anisotropy"), 0.6)
        return mat


# ---------------------------------------------------------------- modifiers

def add_bevel(obj, width, segments):
    mod = obj.modifiers.new("qev.bevel", 'BEVEL')
    mod.width = width
    mod.segments = segments
    mod.limit_method = 'ANGLE'
    return mod


def add_subsurf(obj, levels):
    mod = obj.modifiers.new("qev.subsurf", 'SUBSURF')
    mod.levels = levels
    mod.render_levels = levels
    return mod


def add_cutter(index, hole):
    shape = "cylinder" if hole.get("shape") == "cylinder" else "box"
    size = extent(vec3(hole.get("size"), (1.0, 1.0, 1.0)))
    bm = scaled(unit_cylinder() if shape == "cylinder" else unit_box(), size)
    cutter = mesh_object(CUTTER_PREFIX + str(index), bm)
    cutter.location = position(vec3(hole.get("pos"), (0.0, 0.0, 0.0)))
    cutter.rotation_mode = 'XZY'
    cutter.rotation_euler = rotation(vec3(hole.get("rot"), (0.0, 0.0, 0.0)))
    cutter.display_type = 'WIRE'
    cutter.hide_render = True
    return cutter


def add_pivot(index, obj, count, axis):
    pivot = link(bpy.data.objects.new(PIVOT_PREFIX + str(index), None))
    turn = Matrix.Rotation(2 * math.pi / count, 4, axis)
    own = Matrix.Translation(obj.location) @ obj.rotation_euler.to_matrix().to_4x4()
    pivot.matrix_world = own @ turn
    return pivot


AXES = {"x": 'X', "y": 'Z', "z": 'Y'}  # recipe axes (Y up) to Blender's (Z up)


class Helpers:
    """Cutters and pivots, removed before the export."""

    def __init__(self):
        self.objects = []

    def keep(self, obj):
        self.objects.append(obj)
        return obj

    def remove(self):
        for obj in self.objects:
            bpy.data.objects.remove(obj, do_unlink=True)
        self.objects = []


def add_mod(obj, mod, planned, helpers):
    """One recipe modifier; returns its kind, or None when it adds nothing."""
    kind = mod_kind(mod)
    v = mod.get(kind)
    if kind == "bevel":
        add_bevel(obj, num(v, 0.2, 0.0, 50.0) * S, whole(mod.get("segments"), 3, 1, 8))
    elif kind == "subsurf":
        add_subsurf(obj, planned if planned is not None else whole(v, 1, 0, 3))
    elif kind == "solidify":
        m = obj.modifiers.new("qev.solidify", 'SOLIDIFY')
        m.thickness = num(v, 0.1, 0.0, 50.0) * S
    elif kind == "array" and isinstance(v, dict):
        m = obj.modifiers.new("qev.array", 'ARRAY')
        m.count = planned if planned is not None else whole(v.get("count"), 2, 1, 64)
        m.use_relative_offset = False
        m.use_constant_offset = True
        offset = position(vec3(v.get("offset"), (2.0, 0.0, 0.0)))
        m.constant_offset_displace = obj.rotation_euler.to_matrix().inverted() @ offset
    elif kind == "mirror":
        m = obj.modifiers.new("qev.mirror", 'MIRROR')
        axis = choice(v, AXES, "x")
        m.use_axis = [AXES[axis] == a for a in ('X', 'Y', 'Z')]
    elif kind == "hole" and isinstance(v, dict):
        cutter = helpers.keep(add_cutter(len(helpers.objects), v))
        m = obj.modifiers.new("qev.hole", 'BOOLEAN')
        m.operation = 'DIFFERENCE'
        set_first(m, (("solver", 'EXACT'),))
        m.object = cutter
    elif kind == "radial" and isinstance(v, dict):
        count = planned if planned is not None else whole(v.get("count"), 4, 2, 64)
        axis = choice(v.get("axis"), AXES, "y")
        pivot = helpers.keep(add_pivot(len(helpers.objects), obj, count, AXES[axis]))
        m = obj.modifiers.new("qev.radial", 'ARRAY')
        m.count = count
        m.use_relative_offset = False
        m.use_object_offset = True
        m.offset_object = pivot
    elif kind in ("taper", "bend", "twist"):
        m = obj.modifiers.new("qev." + kind, 'SIMPLE_DEFORM')
        m.deform_method = kind.upper()
        m.deform_axis = 'Z'
        if kind == "taper":
            m.factor = num(v, 0.3, -2.0, 2.0)
        elif kind == "bend":
            m.angle = math.radians(num(v, 30.0, -360.0, 360.0))
        else:
            m.angle = math.radians(num(v, 90.0, -1440.0, 1440.0))
    elif kind == "smooth":
        pass  # every part is smoothed anyway
    else:
        return None
    return kind


def polish(obj, shape, part, kinds):
    if shape in BEVELLED_SHAPES and "bevel" not in kinds:
        if shape == "extrude":
            width = 0.12 * num(part.get("depth"), 1.0, 0.05, 500.0) * S
        else:
            width = 0.08 * min(extent(vec3(part.get("size"), (1.0, 1.0, 1.0))))
        add_bevel(obj, max(MIN_BEVEL, width), 3)
    if shape in ROUND_SHAPES and "subsurf" not in kinds:
        add_subsurf(obj, 1)


# ---------------------------------------------------------------- build

def build_part(i, name, part, plan, materials, helpers):
    shape = choice(part.get("shape"), SHAPES, "box")
    obj, centre = make_shape(name, shape, part)
    obj.name = name
    obj.data.name = name
    pos = vec3(part.get("pos"), (0.0, 0.0, 0.0))
    obj.location = position(placed_at(pos, centre))
    obj.rotation_mode = 'XZY'
    obj.rotation_euler = rotation(vec3(part.get("rot"), (0.0, 0.0, 0.0)))
    kinds = set()
    mods = part.get("mods") if isinstance(part.get("mods"), list) else []
    for j, mod in enumerate(mods[:MAX_MODS]):
        if isinstance(mod, dict):
            kinds.add(add_mod(obj, mod, plan.get(j), helpers))
    polish(obj, shape, part, kinds)
    obj["label"] = text(part.get("label"), name, MAX_LABEL) or name
    obj["info"] = text(part.get("info"), "", MAX_INFO)
    obj["explode"] = list(vec3(part.get("explode"), (0.0, 0.0, 0.0)))
    return obj, materials.get(part.get("material"))


def smooth(mesh):
    for polygon in mesh.polygons:
        polygon.use_smooth = True
    if hasattr(mesh, "use_auto_smooth"):  # before 4.1
        mesh.use_auto_smooth = True
        mesh.auto_smooth_angle = SMOOTH_ANGLE
    elif hasattr(mesh, "set_sharp_from_angle"):
        mesh.set_sharp_from_angle(angle=SMOOTH_ANGLE)


def apply_modifiers(obj, material):
    """Bakes the modifier stack into the mesh; one Blender cannot evaluate
    adds nothing. The part's material is put on every face afterwards, so a
    cutter's faces never bring another."""
    if obj.modifiers:
        depsgraph = bpy.context.evaluated_depsgraph_get()
        mesh = bpy.data.meshes.new_from_object(obj.evaluated_get(depsgraph))
        old = obj.data
        obj.modifiers.clear()
        obj.data = mesh
        bpy.data.meshes.remove(old)
        mesh.name = obj.name
    mesh = obj.data
    mesh.materials.clear()
    mesh.materials.append(material)
    for polygon in mesh.polygons:
        polygon.material_index = 0
    smooth(mesh)


def build(recipe):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    parts = recipe.get("parts") if isinstance(recipe.get("parts"), list) else []
    ids = part_ids(parts)
    plan = face_plan(parts)
    materials = Materials()
    helpers = Helpers()
    built = []
    for i, part in enumerate(parts[:MAX_PARTS]):
        if isinstance(part, dict):
            built.append(build_part(i, ids[i], part, plan.get(i, {}), materials, helpers))
    bpy.context.view_layer.update()
    for obj, material in built:
        apply_modifiers(obj, material)
    helpers.remove()
    return [obj for obj, _ in built]


def export(built, path):
    for obj in bpy.context.scene.objects:
        obj.select_set(False)
    for obj in built:
        obj.select_set(True)
    if built:
        bpy.context.view_layer.objects.active = built[0]
    bpy.ops.export_scene.gltf(filepath=path, export_format='GLB', use_selection=True,
                              export_extras=True, export_apply=True, export_yup=True,
                              export_animations=False)


# ---------------------------------------------------------------- preview

def frame(built):
    bpy.context.view_layer.update()
    corners = [obj.matrix_world @ Vector(c) for obj in built for c in obj.bound_box]
    low = Vector([min(c[k] for c in corners) for k in range(3)])
    high = Vector([max(c[k] for c in corners) for k in range(3)])
    return (low + high) / 2, max(0.01, (high - low).length / 2), low.z


def aim(obj, target):
    obj.rotation_euler = (target - obj.location).to_track_quat('-Z', 'Y').to_euler()


def add_light(name, m, r, energy, place):
    light = bpy.data.lights.new(name, 'AREA')
    light.size = 2 * r
    light.energy = energy * r * r * 2.2
    obj = link(bpy.data.objects.new(name, light))
    obj.location = m + Vector(place) * 3 * r
    aim(obj, m)


def add_floor(m, r, z):
    half = 10 * r
    bm = bmesh.new()
    corners = [(-half, -half), (half, -half), (half, half), (-half, half)]
    bm.faces.new([bm.verts.new((m.x + x, m.y + y, z)) for x, y in corners])
    floor = mesh_object("qev.floor", bm)
    mat = bpy.data.materials.new("qev.floor")
    mat.use_nodes = True
    node = mat.node_tree.nodes.get("Principled BSDF")
    if node is not None:
        set_input(node, ("Base Color",), (0.03, 0.035, 0.05, 1.0))
        set_input(node, ("Roughness",), 0.5)
    floor.data.materials.append(mat)


def set_world(scene):
    world = bpy.data.worlds.new("qev.world")
    world.use_nodes = True
    background = world.node_tree.nodes.get("Background")
    if background is not None:
        background.inputs[0].default_value = (0.05, 0.06, 0.09, 1.0)
        background.inputs[1].default_value = 0.35
    scene.world = world


def render(built, path):
    scene = bpy.context.scene
    m, r, lowest = frame(built)
    cam = link(bpy.data.objects.new("qev.camera", bpy.data.cameras.new("qev.camera")))
    cam.data.lens = 50
    cam.data.clip_start = r * 0.01
    cam.data.clip_end = r * 100
    cam.location = m + Vector((0.75, -0.95, 0.55)) * 3.1 * r
    aim(cam, m)
    scene.camera = cam
    add_light("qev.key", m, r, 400, (1.2, -1.0, 1.4))
    add_light("qev.fill", m, r, 150, (-1.4, -0.6, 0.6))
    add_light("qev.rim", m, r, 250, (0.0, 1.4, 1.2))
    set_world(scene)
    add_floor(m, r, lowest)
    set_first(scene.render, (("engine", "BLENDER_EEVEE_NEXT"), ("engine", "BLENDER_EEVEE"),
                             ("engine", "BLENDER_WORKBENCH")))
    set_first(scene.view_settings, (("view_transform", "AgX"), ("view_transform", "Filmic")))
    if hasattr(scene, "eevee"):
        set_first(scene.eevee, (("taa_render_samples", 16),))
    scene.render.resolution_x = 900
    scene.render.resolution_y = 900
    scene.render.resolution_percentage = 100
    scene.render.image_settings.file_format = 'PNG'
    scene.render.filepath = path
    bpy.ops.render.render(write_still=True)
    say("QEV_RENDER", path)


# ---------------------------------------------------------------- main

def say(*words):
    print(*words)
    sys.stdout.flush()


def error_line(error):
    words = " ".join(str(error).split()) or type(error).__name__
    tb = error.__traceback__
    while tb is not None and tb.tb_next is not None:
        tb = tb.tb_next
    line = tb.tb_lineno if tb is not None else 0
    return words[:MAX_ERROR] + " (line %d)" % line


def main(argv):
    args = argv[argv.index("--") + 1:] if "--" in argv else []
    if len(args) not in (2, 3):
        say("QEV_ERR usage: -- recipe.json out.glb [preview.png]")
        sys.exit(2)
    try:
        with open(args[0], encoding="utf-8") as f:
            recipe = json.load(f)
        if not isinstance(recipe, dict):
            recipe = {}
        built = build(recipe)
        export(built, args[1])
        say("QEV_OK", len(built))
        if len(args) == 3 and built:
            render(built, args[2])
    except Exception as error:  # every failure becomes the one marker line
        say("QEV_ERR", error_line(error))
        sys.exit(1)


main(sys.argv)
