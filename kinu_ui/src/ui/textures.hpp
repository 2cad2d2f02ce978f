// GPU textures made from RGBA pixels or the renderer's ARGB words, with nearest
// or linear filtering, updated in place. A texture lives while a handle to it does; it is deleted
// after the frame that last drew it has been rendered. A handle kept past its window's close is no
// longer valid: its GL name may stand for another texture in the next window's context.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct ImDrawList;
struct ImDrawCmd;

namespace kinu::ui {

struct TextureGraveyard;

// A draw-list callback that switches the renderer to the premultiplied blend
// (until the library's reset callback).
using DrawCallback = void (*)(const ImDrawList*, const ImDrawCmd*);
DrawCallback premultiplied_blend();

enum class TextureFilter : std::uint8_t { Nearest, Linear };

struct TextureOptions {
  TextureFilter magnification = TextureFilter::Linear;
  TextureFilter minification = TextureFilter::Linear;
  bool operator==(const TextureOptions&) const = default;
};

// Straight pixels draw with the library's ordinary blend; premultiplied ones (the
// renderer's stage images) with the premultiplied blend.
enum class Alpha : std::uint8_t { Straight, Premultiplied };

// A texture that drawn at its own size shows exactly its pixels: given as words, every one
// opaque, sampled nearest. A window can copy it where it would sample it.
struct CopyableTexture {
  void* id = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class TextureHandle {
 public:
  TextureHandle() = default;

  // False without a texture, and once the window whose context made it has closed.
  bool valid() const;
  // The library's texture id (the GL texture name).
  void* id() const;
  std::uint32_t width() const;
  std::uint32_t height() const;
  Alpha alpha() const;
  const std::string& name() const;

  // Replaces the pixels; same size updates in place, another size reallocates.
  // `rgba` holds width × height × 4 bytes, rows top to bottom.
  void set(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);
  // As `set`, from width × height words of alpha in the high byte, then red, green
  // and blue, as the renderer keeps its pictures.
  void set(std::uint32_t width, std::uint32_t height, std::span<const std::uint32_t> argb);

 private:
  friend class Textures;
  struct State;
  // RGBA bytes, or with `words` ARGB words.
  void upload(std::uint32_t width, std::uint32_t height, const void* pixels, bool words);
  std::shared_ptr<State> state_;
};

class Textures {
 public:
  Textures();
  ~Textures();
  Textures(const Textures&) = delete;
  Textures& operator=(const Textures&) = delete;

  // Needs the window's GL context to be current. A side of 0, above `max_side`,
  // or a pixel buffer of the wrong length gives an invalid handle.
  TextureHandle load(std::string name, std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint8_t> rgba, TextureOptions options,
                     Alpha alpha = Alpha::Straight);
  TextureHandle load(std::string name, std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint32_t> argb, TextureOptions options,
                     Alpha alpha = Alpha::Straight);
  // The largest side the GPU takes (read once the GL context exists; 2048 before).
  std::uint32_t max_side() const { return max_side_; }

  // The shell calls these: `init` once the GL context is current, `collect` after
  // each frame is rendered, `shutdown` before the context goes away.
  void init();
  void collect();
  void shutdown();
  // The ids of the textures whose pixels or options changed since the last call.
  std::vector<void*> take_changed();
  // Set by the shell where the window copies pictures drawn 1:1, before any texture is made:
  // only then do textures read their words for `copyable`.
  void look_for_copies(bool on) { copies_looked_for_ = on; }
  // The textures a window may copy instead of sampling, as they are now.
  std::vector<CopyableTexture> copyable() const;

 private:
  // A handle to a new texture with its options, no pixels yet; invalid for a bad size.
  TextureHandle make(std::string name, std::uint32_t width, std::uint32_t height,
                     TextureOptions options, Alpha alpha);

  std::shared_ptr<TextureGraveyard> graveyard_;
  std::uint32_t max_side_ = 2048;
  bool copies_looked_for_ = false;
};

}  // namespace kinu::ui
