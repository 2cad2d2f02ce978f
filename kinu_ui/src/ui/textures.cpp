#include "ui/textures.hpp"

#include <SDL_opengl.h>
#include <SDL_video.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace kinu::ui {

// Names of textures whose last handle went away; deleted once no frame draws them.
struct TextureGraveyard {
  std::mutex mutex;
  std::vector<GLuint> names;
  bool alive = true;
  // Textures whose pixels or sampling changed since the shell last asked: a frame with equal draw
  // lists may show other pixels there.
  std::vector<GLuint> changed;
  std::vector<CopyableTexture> copyable;
};

struct TextureHandle::State {
  GLuint name = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Alpha alpha = Alpha::Straight;
  std::string label;
  TextureOptions options;
  bool copies_looked_for =
      false;  // the window copies pictures drawn 1:1 (see Textures::look_for_copies)
  bool opaque_words = false;  // the last pixels were words, every one opaque
  std::weak_ptr<TextureGraveyard> graveyard;

  // The context that made the texture is still there.
  bool live() const {
    const auto g = graveyard.lock();
    if (!g) return false;
    std::lock_guard lock(g->mutex);
    return g->alive;
  }

  void* id() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(name)); }

  // After new pixels or options: the change noted, and the texture listed as copyable or not.
  void note_change() const {
    const auto g = graveyard.lock();
    if (!g) return;
    std::lock_guard lock(g->mutex);
    if (std::find(g->changed.begin(), g->changed.end(), name) == g->changed.end())
      g->changed.push_back(name);
    std::erase_if(g->copyable, [&](const CopyableTexture& t) { return t.id == id(); });
    const bool nearest = options.magnification == TextureFilter::Nearest &&
                         options.minification == TextureFilter::Nearest;
    if (opaque_words && nearest) g->copyable.push_back({id(), width, height});
  }

  ~State() {
    if (auto g = graveyard.lock()) {
      std::lock_guard lock(g->mutex);
      std::erase_if(g->copyable, [&](const CopyableTexture& t) { return t.id == id(); });
      if (g->alive) g->names.push_back(name);
    }
  }
};

namespace {

GLint gl_filter(TextureFilter f) { return f == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR; }

void apply_options(const TextureOptions& o) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, gl_filter(o.magnification));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gl_filter(o.minification));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void set_premultiplied_blend(const ImDrawList*, const ImDrawCmd*) {
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

bool pixels_fit(std::uint32_t w, std::uint32_t h, std::size_t bytes) {
  return static_cast<std::uint64_t>(w) * h * 4 == bytes;
}

// Whether every word's alpha is full.
bool opaque(std::span<const std::uint32_t> argb) {
  std::uint32_t all = ~0u;
  for (const std::uint32_t word : argb) all &= word;
  return (all >> 24) == 0xFF;
}

// The bound texture's pixels: RGBA bytes, or ARGB words, which GL reads as words of B, G, R, A
// from the lowest byte up on any machine. Left to choose its own layout (an unsized format), the
// GL keeps a texture first given words in their order, the order of the window's own pixels,
// which a copy into the window then moves as they are.
void upload_bound(std::uint32_t width, std::uint32_t height, bool same_size, const void* pixels,
                  bool words) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  const GLenum format = words ? GL_BGRA : GL_RGBA;
  const GLenum type = words ? GL_UNSIGNED_INT_8_8_8_8_REV : GL_UNSIGNED_BYTE;
  if (same_size) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width),
                    static_cast<GLsizei>(height), format, type, pixels);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, format, type, pixels);
  }
}

}  // namespace

DrawCallback premultiplied_blend() { return &set_premultiplied_blend; }

bool TextureHandle::valid() const { return state_ && state_->live(); }

void* TextureHandle::id() const { return valid() ? state_->id() : nullptr; }
std::uint32_t TextureHandle::width() const { return state_ ? state_->width : 0; }
std::uint32_t TextureHandle::height() const { return state_ ? state_->height : 0; }
Alpha TextureHandle::alpha() const { return state_ ? state_->alpha : Alpha::Straight; }
const std::string& TextureHandle::name() const {
  static const std::string none;
  return state_ ? state_->label : none;
}

void TextureHandle::set(std::uint32_t width, std::uint32_t height,
                        std::span<const std::uint8_t> rgba) {
  if (!valid() || width == 0 || height == 0 || !pixels_fit(width, height, rgba.size())) return;
  state_->opaque_words = false;
  upload(width, height, rgba.data(), false);
}

void TextureHandle::set(std::uint32_t width, std::uint32_t height,
                        std::span<const std::uint32_t> argb) {
  if (!valid() || width == 0 || height == 0 || !pixels_fit(width, height, argb.size_bytes()))
    return;
  state_->opaque_words = state_->copies_looked_for && opaque(argb);
  upload(width, height, argb.data(), true);
}

void TextureHandle::upload(std::uint32_t width, std::uint32_t height, const void* pixels,
                           bool words) {
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, state_->name);
  upload_bound(width, height, width == state_->width && height == state_->height, pixels, words);
  state_->width = width;
  state_->height = height;
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  state_->note_change();
}

Textures::Textures() : graveyard_(std::make_shared<TextureGraveyard>()) {}

Textures::~Textures() { shutdown(); }

void Textures::init() {
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  if (side > 0) max_side_ = static_cast<std::uint32_t>(side);
}

TextureHandle Textures::make(std::string name, std::uint32_t width, std::uint32_t height,
                             TextureOptions options, Alpha alpha) {
  TextureHandle handle;
  if (width == 0 || height == 0 || width > max_side_ || height > max_side_) return handle;
  auto state = std::make_shared<TextureHandle::State>();
  glGenTextures(1, &state->name);
  if (state->name == 0) return handle;
  state->alpha = alpha;
  state->label = std::move(name);
  state->options = options;
  state->copies_looked_for = copies_looked_for_;
  state->graveyard = graveyard_;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, state->name);
  apply_options(options);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  handle.state_ = std::move(state);
  return handle;
}

TextureHandle Textures::load(std::string name, std::uint32_t width, std::uint32_t height,
                             std::span<const std::uint8_t> rgba, TextureOptions options,
                             Alpha alpha) {
  if (!pixels_fit(width, height, rgba.size())) return {};
  TextureHandle handle = make(std::move(name), width, height, options, alpha);
  handle.set(width, height, rgba);
  return handle;
}

TextureHandle Textures::load(std::string name, std::uint32_t width, std::uint32_t height,
                             std::span<const std::uint32_t> argb, TextureOptions options,
                             Alpha alpha) {
  if (!pixels_fit(width, height, argb.size_bytes())) return {};
  TextureHandle handle = make(std::move(name), width, height, options, alpha);
  handle.set(width, height, argb);
  return handle;
}

void Textures::collect() {
  std::vector<GLuint> names;
  {
    std::lock_guard lock(graveyard_->mutex);
    names.swap(graveyard_->names);
  }
  if (!names.empty()) glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
}

std::vector<void*> Textures::take_changed() {
  std::lock_guard lock(graveyard_->mutex);
  std::vector<void*> ids;
  ids.reserve(graveyard_->changed.size());
  for (const GLuint name : graveyard_->changed) {
    ids.push_back(reinterpret_cast<void*>(static_cast<std::uintptr_t>(name)));
  }
  graveyard_->changed.clear();
  return ids;
}

std::vector<CopyableTexture> Textures::copyable() const {
  std::lock_guard lock(graveyard_->mutex);
  return graveyard_->copyable;
}

void Textures::shutdown() {
  collect();
  std::lock_guard lock(graveyard_->mutex);
  // Handles that outlive the GL context have nothing left to delete.
  graveyard_->alive = false;
}

}  // namespace kinu::ui
