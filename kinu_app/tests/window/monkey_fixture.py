"""Small projects the random-input runs open, written here rather than kept as binary files: one
with a layer of every kind (drawing, paint, symbols, a tween, sound, camera) and one with nothing but a
paint layer holding a few strokes near the stage's top-left corner.

A project is a zip archive of document.json, its tiles and media, and manifest.json listing each
entry with the SHA-256 and size of its bytes.
"""
import hashlib
import json
import math
import struct
import zipfile
import zlib

STAGE = (640, 360)
TILE_SIDE = 256
SAMPLE_RATE = 22050
SOUND_FRAMES = SAMPLE_RATE // 2


def png_rgba(width, height, rgba):
    """A PNG of straight RGBA rows, no filter."""
    stride = width * 4
    raw = b"".join(b"\0" + rgba[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def stroked_tile(strokes, colour=(200, 40, 40)):
    """A 256 x 256 tile with round strokes of opaque paint: each stroke (x0, y0, x1, y1, radius) in
    the tile's pixels. Opaque or clear pixels only, so premultiplied and straight alpha agree."""
    pixels = bytearray(TILE_SIDE * TILE_SIDE * 4)
    for x0, y0, x1, y1, radius in strokes:
        steps = max(1, int(math.hypot(x1 - x0, y1 - y0)))
        for i in range(steps + 1):
            cx, cy = x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps
            for y in range(max(0, int(cy - radius)), min(TILE_SIDE, int(cy + radius) + 1)):
                for x in range(max(0, int(cx - radius)), min(TILE_SIDE, int(cx + radius) + 1)):
                    if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                        at = (y * TILE_SIDE + x) * 4
                        pixels[at:at + 4] = bytes(colour + (255,))
    return png_rgba(TILE_SIDE, TILE_SIDE, bytes(pixels))


def wav_tone(frames=SOUND_FRAMES, rate=SAMPLE_RATE, hz=440.0):
    """Mono 16-bit PCM of a quiet sine."""
    samples = b"".join(struct.pack("<h", int(6000 * math.sin(2 * math.pi * hz * i / rate))) for i in range(frames))
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def rect_contour(x0, y0, x1, y1):
    points = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    return {"nodes": [{"id": i, "p": [float(x), float(y)]} for i, (x, y) in enumerate(points)], "closed": True}


def oval_contour(cx, cy, rx, ry):
    """Four cubic arcs; handles at the usual 0.5523 of the radius."""
    k = 0.5523
    nodes = []
    for i, (dx, dy) in enumerate(((1, 0), (0, 1), (-1, 0), (0, -1))):
        # The tangent at each quadrant point, turned a quarter from its radius.
        tx, ty = -dy, dx
        nodes.append({"id": i, "p": [cx + dx * rx, cy + dy * ry], "hi": [-tx * k * rx, -ty * k * ry],
                      "ho": [tx * k * rx, ty * k * ry]})
    return {"nodes": nodes, "closed": True}


def solid(hex_colour):
    return {"kind": "solid", "color": hex_colour}


def path(element_id, contour, fill, stroke=None, width=2.0):
    element = {"type": "path", "id": element_id, "contours": [contour], "fill": solid(fill)}
    if stroke:
        element["stroke"] = {"paint": solid(stroke), "width": width}
    return element


def instance(element_id, symbol, x, y):
    return {"type": "instance", "id": element_id, "link": element_id, "symbol": symbol,
            "xform": {"x": float(x), "y": float(y)}}


def layer(layer_id, name, colour, keys, length, kind="normal", **more):
    return dict({"id": layer_id, "name": name, "kind": kind, "color": colour, "keys": keys, "length": length}, **more)


class Ids:
    def __init__(self):
        self.next = 1

    def __call__(self):
        self.next += 1
        return self.next - 1


def project_bytes(document, entries):
    """The archive of `document` and its other entries (name to bytes), the manifest last."""
    entries = [("document.json", json.dumps(document).encode())] + list(entries)
    manifest = {"format": "kinu", "schema_version": 1, "app_version": "0.12.0", "document_name": document["name"],
                "stage_width": document["stage"]["width"], "stage_height": document["stage"]["height"],
                "fps": document["stage"]["fps"],
                "entries": [{"path": name, "sha256": hashlib.sha256(data).hexdigest(), "bytes": len(data)}
                            for name, data in entries]}
    import io
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)
        z.writestr("manifest.json", json.dumps(manifest, indent=2))
    return buffer.getvalue()


def document(name, layers, next_id, symbols=None, assets=None):
    return {"schema": 1, "name": name, "next_id": next_id,
            "stage": {"width": STAGE[0], "height": STAGE[1], "background": "#ffffff", "fps": {"num": 24, "den": 1}},
            "root": {"layers": layers}, "symbols": symbols or {}, "assets": assets or {}}


# Strokes near the stage's top-left corner, in the pixels of tile (0, 0).
TOP_LEFT_STROKES = [(20, 30, 140, 60, 5), (30, 90, 120, 150, 4), (150, 20, 170, 110, 3)]


def every_layer_kind():
    """Drawing, paint, symbol instances, a classic tween, a sound and a camera, 24 frames long."""
    ids = Ids()
    w, h = STAGE
    frames = 24
    # The symbol: a small filled oval, its own one-layer timeline.
    dot = ids()
    dot_layer = layer(ids(), "Layer 1", "#4f8fff", {"0": {"elements": [path(ids(), oval_contour(0, 0, 24, 24),
                                                                             "#2a9d8fff", "#000000ff")]}}, 1)
    symbols = {str(dot): {"id": dot, "name": "Dot", "kind": "graphic", "timeline": {"layers": [dot_layer]}}}
    sound_bytes = wav_tone()
    sound_digest = hashlib.sha256(sound_bytes).hexdigest()
    sound = ids()
    assets = {str(sound): {"id": sound, "name": "tone", "kind": {"type": "audio", "sample_rate": SAMPLE_RATE,
                                                                  "channels": 1, "frames": SOUND_FRAMES},
                           "sha256": sound_digest, "ext": "wav", "source_name": "tone.wav"}}
    camera = layer(ids(), "Camera", "#c0c0c0", {"0": {"camera": {"x": w / 2, "y": h / 2}},
                                                "12": {"camera": {"x": w / 2 + 40, "y": h / 2, "zoom": 1.2},
                                                       "tween": {"kind": "classic"}}}, frames, kind="camera")
    audio = layer(ids(), "Sound", "#ffb000", {}, 0, kind="audio",
                  clips=[{"id": ids(), "asset": sound, "start": 0, "length": 24000}])
    tween = layer(ids(), "Tween", "#ff6f61", {"0": {"elements": [instance(ids(), dot, 80, h - 80)],
                                                    "tween": {"kind": "classic"}},
                                              "16": {"elements": [instance(ids(), dot, w - 80, h - 80)]}}, frames)
    placed = layer(ids(), "Symbols", "#6a4c93", {"0": {"elements": [instance(ids(), dot, w - 120, 90),
                                                                    instance(ids(), dot, w - 60, 150)]}}, frames)
    paint_id = ids()
    paint = layer(ids(), "Paint", "#2d6a4f", {"0": {"elements": [{"type": "raster", "id": paint_id}]}}, frames,
                  kind="raster")
    vector = layer(ids(), "Vector", "#4f8fff",
                   {"0": {"elements": [path(ids(), rect_contour(w / 2 - 90, h / 2 - 60, w / 2 + 90, h / 2 + 60),
                                            "#e9c46aff", "#264653ff", 3.0),
                                       path(ids(), oval_contour(w / 2, h / 2, 40, 30), "#f4a261ff")]}}, frames)
    doc = document("Every layer kind", [camera, audio, tween, placed, paint, vector], ids.next, symbols, assets)
    return project_bytes(doc, [("assets/%s.wav" % sound_digest, sound_bytes),
                               ("raster/%d/0_0.png" % paint_id, stroked_tile(TOP_LEFT_STROKES))])


def paint_only():
    """One paint layer with a few strokes near the stage's top-left corner."""
    ids = Ids()
    paint_id = ids()
    paint = layer(ids(), "Paint", "#2d6a4f", {"0": {"elements": [{"type": "raster", "id": paint_id}]}}, 1,
                  kind="raster")
    doc = document("Paint near the corner", [paint], ids.next)
    return project_bytes(doc, [("raster/%d/0_0.png" % paint_id, stroked_tile(TOP_LEFT_STROKES))])


# The layers each project shows in the timeline once it is open.
LAYERS = {"every_layer_kind": ("Camera", "Sound", "Tween", "Symbols", "Paint", "Vector"), "paint_only": ("Paint",)}


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
