// Projects for the archive tests: a document holding every record kind, media and raster tiles,
// built the same way on every call.
#pragma once

#include <memory>
#include <string>

#include "model.hpp"
#include "util/util.hpp"

namespace kinu::io::testing {

// A linear congruential generator modulo 2^32, so the same n and seed give the same bytes on every
// call and a shorter run is a prefix of a longer one. The top byte of the state is used because
// the low bits of such a generator repeat after short periods. Seed 0 starts from x = 1, and its
// first byte is 60.
inline core::Bytes pattern_bytes(std::size_t n, unsigned seed) {
  core::Bytes out(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

// Each call allocates a new tile, so two tiles with the same seed have equal bytes but not the
// same pointer.
inline core::SharedTile pattern_tile(unsigned seed) {
  auto tile = std::make_shared<core::Tile>();
  const core::Bytes bytes = pattern_bytes(core::tile_bytes, seed);
  std::copy(bytes.begin(), bytes.end(), tile->begin());
  return tile;
}

inline core::SharedAsset media(std::uint64_t id, std::string name, std::string ext,
                               core::Bytes bytes) {
  auto asset = std::make_shared<core::Asset>();
  asset->id = core::AssetId{id};
  asset->name = std::move(name);
  // Built before ext is moved from on the next line.
  asset->source_name = asset->name + "." + ext;
  asset->ext = std::move(ext);
  // The hash must be taken before the bytes are moved into the content. The kind is left for the
  // caller to set.
  asset->sha256 = sha256_hex(bytes);
  asset->content = std::make_shared<core::Bytes>(std::move(bytes));
  return asset;
}

inline core::SharedElement shared(core::Element e) {
  return std::make_shared<core::Element>(std::move(e));
}

// Sets the elements only. Callers add the label, tween, motion path or camera through the returned
// pointer.
inline core::SharedKeyframe keyframe(core::ElementList elements) {
  auto key = std::make_shared<core::Keyframe>();
  key->elements = std::move(elements);
  return key;
}

inline core::SharedElement raster_element(std::uint64_t id,
                                          std::initializer_list<core::TileKey> keys,
                                          unsigned seed) {
  core::Raw raw;
  raw.id = core::ElementId{id};
  // The seed goes up by one per key in list order, so tiles of one element differ and a mix-up
  // between them shows. Four keys with seed 1 use seeds 1, 2, 3 and 4; callers pick starting seeds
  // far enough apart not to overlap.
  for (const core::TileKey& k : keys) raw.tiles.emplace(k, pattern_tile(seed++));
  return shared(core::Element{std::move(raw)});
}

// Gives the same path on every call apart from the id, so several elements can carry equal
// geometry and paint under different ids.
inline core::SharedElement path_element(std::uint64_t id) {
  using namespace core;
  VectorPath p;
  p.id = ElementId{id};
  Contour c;
  c.closed = true;
  c.nodes = {PathNode{0, {0, 0}, {}, {10, 0}, 1.0f}, PathNode{1, {50, 0}, {-5, 5}, {}, 0.5f},
             PathNode{2, {25, 40}, {}, {}, 2.0f}};
  p.contours = {c};
  StrokeStyle stroke;
  Paint::Radial radial;
  radial.center = {20, 20};
  radial.radius = 30;
  radial.stops = {{0.0f, {255, 0, 0, 255}}, {1.0f, {0, 0, 255, 128}}};
  radial.shape = Nib{2.0, 0.25, 0.53125};  // squashed: a schema-3 feature
  // The paint takes a copy, so the radial has to be complete by this line; later changes to it
  // would not reach the stroke. The same holds for the stroke when it is stored in the path.
  stroke.paint.kind = radial;
  stroke.width = 3.5;
  stroke.cap = LineCap::Square;
  stroke.join = LineJoin::Bevel;
  stroke.variable = true;
  stroke.taper_start = 0.25f;
  stroke.taper_end = 0.5f;
  stroke.nib = Nib{1.0, 0.0, 1.0};
  p.stroke = stroke;
  Paint::Linear linear;
  linear.start = {0, 0};
  linear.end = {50, 40};
  linear.stops = {{0.0f, {1, 2, 3, 255}}, {0.5f, {4, 5, 6, 7}}};
  p.fill = Paint{linear};
  p.fill_rule = FillRule::EvenOdd;
  p.samples = std::make_shared<PenSamples>(
      PenSamples{{0, 0, 0.5f, 0.1f, -0.2f, 0}, {50, 0, 1.0f, 0, 0, 16.5}});
  return shared(Element{std::move(p)});
}

// Every layer kind and role, every element kind, tweens, eases, camera views, motion paths,
// symbols of both kinds with a raster element of their own, bitmap and sound media, two assets
// sharing their bytes, tiles at negative columns and rows, and ruler guides.
inline core::Document every_record_project() {
  using namespace core;
  Document doc = Document::create("Every record", 640, 480, 30000, 1001);
  doc.stage.background = {12, 34, 56, 255};
  doc.stage.guides = {{GuideAxis::Horizontal, 10.5}, {GuideAxis::Vertical, -3}};
  // Drops whatever layers the new document came with, so that the root holds just the ones built
  // below, in the order they are pushed.
  doc.root.layers.clear();

  auto folder = std::make_shared<Layer>(
      Layer::create(LayerId{1}, "Folder", LayerKind::Folder, {9, 9, 9, 255}, 0));
  doc.root.layers.push_back(folder);

  auto ink = std::make_shared<Layer>(
      Layer::create(LayerId{2}, "Ink", LayerKind::Normal, {200, 10, 10, 255}, 24));
  // Layers name their folder by id; this is the folder pushed above.
  ink->parent = LayerId{1};
  ink->outline = true;
  {
    SymbolInstance inst;
    inst.id = ElementId{11};
    inst.link = 7;
    // Symbols and assets are referred to by id, so symbol 40 and asset 60 can be added further
    // down. They must be in the document by the time it is returned.
    inst.symbol = SymbolId{40};
    inst.xform = {10, 20, 1.5, 0.5, 30, 2, -3};
    inst.pivot = {5, 6};
    inst.color.mul = {0.5f, 1, 1, 0.75f};
    inst.color.add = {0.1f, 0, 0, 0};
    inst.blend = BlendMode::Multiply;
    inst.loop_mode = LoopMode::PlayOnceReverse;
    inst.first_frame = 3;
    inst.name = "ball";
    BitmapElement bmp;
    bmp.id = ElementId{12};
    bmp.asset = AssetId{60};
    bmp.xform.x = -4;
    bmp.smooth = true;
    bmp.blend = BlendMode::Screen;
    auto first = keyframe({path_element(10), shared(Element{inst}), shared(Element{bmp})});
    first->label = "start";
    // The three tweens in this document each take a different ease and rotate mode: Bezier with Cw
    // here, Classic with Ccw on the next keyframe, and SineInOut with Auto on the camera.
    first->tween = Tween{TweenKind::Classic, Ease{Ease::Bezier{0.1f, 0.2f, 0.3f, 0.9f}},
                         RotateMode{RotateMode::Cw{2}}};
    auto motion = std::make_shared<MotionPath>();
    motion->contour.nodes = {PathNode{0, {0, 0}, {}, {}, 1}, PathNode{1, {100, 50}, {}, {}, 1}};
    motion->orient = true;
    first->motion = motion;
    ink->keys[0] = first;
    auto second = keyframe({path_element(13)});
    second->tween =
        Tween{TweenKind::Shape, Ease{Ease::Classic{-0.5f}}, RotateMode{RotateMode::Ccw{1}}};
    ink->keys[12] = second;
  }
  doc.root.layers.push_back(ink);

  auto mask = std::make_shared<Layer>(
      Layer::create(LayerId{3}, "Mask", LayerKind::Normal, {0, 200, 0, 255}, 24));
  mask->role = LayerRole::Mask;
  mask->locked = true;
  mask->keys[0] = keyframe({path_element(14)});
  doc.root.layers.push_back(mask);

  auto guide = std::make_shared<Layer>(
      Layer::create(LayerId{4}, "Guide", LayerKind::Normal, {0, 0, 200, 255}, 24));
  guide->role = LayerRole::Guide;
  guide->visible = false;
  doc.root.layers.push_back(guide);

  auto paint = std::make_shared<Layer>(
      Layer::create(LayerId{5}, "Paint", LayerKind::Raster, {5, 5, 5, 255}, 24));
  // The tile at {0, 0} gets seed 3 here and seed 9 in the keyframe below, so the two keyframes
  // hold different bytes at the same position.
  paint->keys[0] = keyframe({raster_element(15, {{-1, 0}, {0, -2}, {0, 0}, {3, 1}}, 1)});
  paint->keys[6] = keyframe({raster_element(16, {{0, 0}}, 9)});
  doc.root.layers.push_back(paint);

  auto sound = std::make_shared<Layer>(
      Layer::create(LayerId{6}, "Sound", LayerKind::Audio, {7, 7, 7, 255}, 0));
  // Both clips play asset 61, so one asset has more than one user.
  sound->clips.push_back(
      AudioClip{ClipId{17}, AssetId{61}, 480, 10, 48000, -6.0f, 100, 200, false});
  sound->clips.push_back(AudioClip{ClipId{18}, AssetId{61}, 96000, 0, 1000, 0.0f, 0, 0, true});
  sound->muted = true;
  doc.root.layers.push_back(sound);

  auto camera = std::make_shared<Layer>(
      Layer::create(LayerId{7}, "Camera", LayerKind::Camera, {1, 1, 1, 255}, 24));
  // Relies on Layer::create having put a keyframe at 0 for a camera layer. The index operator
  // would otherwise insert a null pointer, and this line would dereference it.
  camera->keys[0]->camera = CameraState{320, 240, 1.5, 15};
  camera->keys[10] = keyframe({});
  camera->keys[10]->camera = CameraState{100, 100, 0.5, -30};
  camera->keys[10]->tween =
      Tween{TweenKind::Classic, Ease{Ease::SineInOut{}}, RotateMode{RotateMode::Auto{}}};
  doc.root.layers.push_back(camera);

  auto graphic = std::make_shared<SymbolDef>();
  graphic->id = SymbolId{40};
  graphic->name = "Ball";
  graphic->folder = "Shapes/Round";
  auto inside = std::make_shared<Layer>(
      Layer::create(LayerId{41}, "Layer 1", LayerKind::Raster, {1, 2, 3, 255}, 4));
  inside->keys[0] = keyframe({raster_element(42, {{2, 2}}, 20)});
  graphic->timeline.layers.push_back(inside);
  doc.symbols.emplace(graphic->id, graphic);

  auto clip = std::make_shared<SymbolDef>();
  clip->id = SymbolId{50};
  clip->name = "Spinner";
  clip->kind = SymbolKind::MovieClip;
  auto clip_layer = std::make_shared<Layer>(
      Layer::create(LayerId{51}, "Layer 1", LayerKind::Normal, {1, 2, 3, 255}, 8));
  // An instance of symbol 40 inside symbol 50, so symbols nest and a definition refers to another
  // one.
  SymbolInstance nested;
  nested.id = ElementId{52};
  nested.symbol = SymbolId{40};
  clip_layer->keys[0] = keyframe({shared(Element{nested}), path_element(53)});
  clip->timeline.layers.push_back(clip_layer);
  doc.symbols.emplace(clip->id, clip);

  auto picture = media(60, "picture", "png", pattern_bytes(5000, 1));
  // The bytes are a generated pattern and not a real PNG, so the dimensions are stated by hand.
  // Tests that use this asset cannot decode it.
  picture->kind.type = AssetKind::Bitmap{40, 30};
  auto voice = media(61, "voice", "wav", pattern_bytes(8000, 2));
  voice->kind.type = AssetKind::Audio{48000, 2, 2000};
  voice->folder = "Sounds";
  // The same length and seed as the first picture give equal bytes and an equal hash, but in a
  // separate allocation. That the two assets share content can be seen from the hash or the bytes,
  // not from the pointer.
  auto same_picture = media(62, "picture copy", "png", pattern_bytes(5000, 1));
  same_picture->kind.type = AssetKind::Bitmap{40, 30};
  auto vector = media(63, "drawing", "svg", core::Bytes{'<', 's', 'v', 'g', '/', '>'});
  for (const auto& a : {picture, voice, same_picture, vector}) doc.assets.emplace(a->id, a);

  // Above every id used here, the highest being asset 63, so ids handed out from this point do not
  // collide. Raise it if a record with an id of 100 or more is added.
  doc.next_id = 100;
  return doc;
}

}  // namespace kinu::io::testing
