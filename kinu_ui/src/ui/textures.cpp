#include "ui/textures.hpp"

#include <SDL_opengl.h>
#include <SDL_video.h>

#include <algorithm>
#include <bit>
#include <cstring>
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
};

struct TextureHandle::State {
  GLuint name = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Alpha alpha = Alpha::Straight;
  std::string label;
  TextureOptions options;
  bool swizzles = false;          // the context samples channels in another order (GL 3.3 and later)
  bool red_blue_swapped = false;  // sampled with red and blue traded
  std::vector<std::uint8_t> rgba_scratch;  // ARGB words turned into RGBA where the context cannot trade them
  std::weak_ptr<TextureGraveyard> graveyard;

  // The context that made the texture is still there.
  bool live() const {
    const auto g = graveyard.lock();
    if (!g) return false;
    std::lock_guard lock(g->mutex);
    return g->alive;
  }

  void note_change() const {
    if (const auto g = graveyard.lock()) {
      std::lock_guard lock(g->mutex);
      if (std::find(g->changed.begin(), g->changed.end(), name) == g->changed.end()) g->changed.push_back(name);
    }
  }

  ~State() {
    if (auto g = graveyard.lock()) {
      std::lock_guard lock(g->mutex);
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

void set_premultiplied_blend(const ImDrawList*, const ImDrawCmd*) { glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

bool pixels_fit(std::uint32_t w, std::uint32_t h, std::size_t bytes) {
  return static_cast<std::uint64_t>(w) * h * 4 == bytes;
}

#ifndef GL_TEXTURE_SWIZZLE_R
#define GL_TEXTURE_SWIZZLE_R 0x8E42
#define GL_TEXTURE_SWIZZLE_B 0x8E44
#endif

// Whether the current context samples with GL_TEXTURE_SWIZZLE_*: core from GL 3.3.
bool context_swizzles() {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  if (major > 3 || (major == 3 && minor >= 3)) return true;
  return SDL_GL_ExtensionSupported("GL_ARB_texture_swizzle") == SDL_TRUE;
}

// A word of A, R, G, B from its high byte down as the bytes R, G, B, A.
std::uint32_t rgba_bytes_of(std::uint32_t argb) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                                 static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)};
  std::uint32_t out;
  std::memcpy(&out, bytes, 4);
  return out;
}

// The bound texture's pixels (4 bytes each, in the order GL_RGBA names them).
void upload_bound(std::uint32_t width, std::uint32_t height, bool same_size, const void* pixels) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (same_size) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                    GL_UNSIGNED_BYTE, pixels);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels);
  }
}

void set_red_blue_swapped(bool swapped) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swapped ? GL_BLUE : GL_RED);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swapped ? GL_RED : GL_BLUE);
}

}  // namespace

DrawCallback premultiplied_blend() { return &set_premultiplied_blend; }

bool TextureHandle::valid() const { return state_ && state_->live(); }

void* TextureHandle::id() const {
  return valid() ? reinterpret_cast<void*>(static_cast<std::uintptr_t>(state_->name)) : nullptr;
}
std::uint32_t TextureHandle::width() const { return state_ ? state_->width : 0; }
std::uint32_t TextureHandle::height() const { return state_ ? state_->height : 0; }
Alpha TextureHandle::alpha() const { return state_ ? state_->alpha : Alpha::Straight; }
const std::string& TextureHandle::name() const {
  static const std::string none;
  return state_ ? state_->label : none;
}

void TextureHandle::set(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
  if (!valid() || width == 0 || height == 0 || !pixels_fit(width, height, rgba.size())) return;
  upload(width, height, rgba.data(), false);
}

void TextureHandle::set(std::uint32_t width, std::uint32_t height, std::span<const std::uint32_t> argb) {
  if (!valid() || width == 0 || height == 0 || !pixels_fit(width, height, argb.size_bytes())) return;
  // A little-endian word lies in memory as B, G, R, A: uploaded as it is and sampled with red
  // and blue traded, the picture needs no copy.
  if (std::endian::native == std::endian::little && state_->swizzles) {
    upload(width, height, argb.data(), true);
    return;
  }
  std::vector<std::uint8_t>& bytes = state_->rgba_scratch;
  bytes.resize(argb.size_bytes());
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint32_t word = rgba_bytes_of(argb[i]);
    std::memcpy(bytes.data() + i * 4, &word, 4);
  }
  upload(width, height, bytes.data(), false);
}

void TextureHandle::upload(std::uint32_t width, std::uint32_t height, const void* pixels, bool red_blue_swapped) {
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, state_->name);
  if (red_blue_swapped != state_->red_blue_swapped) {
    set_red_blue_swapped(red_blue_swapped);
    state_->red_blue_swapped = red_blue_swapped;
  }
  upload_bound(width, height, width == state_->width && height == state_->height, pixels);
  state_->width = width;
  state_->height = height;
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  state_->note_change();
}

void TextureHandle::set_options(TextureOptions options) {
  if (!valid() || options == state_->options) return;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, state_->name);
  apply_options(options);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  state_->options = options;
  state_->note_change();
}

Textures::Textures() : graveyard_(std::make_shared<TextureGraveyard>()) {}

Textures::~Textures() { shutdown(); }

void Textures::init() {
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  if (side > 0) max_side_ = static_cast<std::uint32_t>(side);
  swizzles_ = context_swizzles();
}

TextureHandle Textures::make(std::string name, std::uint32_t width, std::uint32_t height, TextureOptions options,
                             Alpha alpha) {
  TextureHandle handle;
  if (width == 0 || height == 0 || width > max_side_ || height > max_side_) return handle;
  auto state = std::make_shared<TextureHandle::State>();
  glGenTextures(1, &state->name);
  if (state->name == 0) return handle;
  state->alpha = alpha;
  state->label = std::move(name);
  state->options = options;
  state->swizzles = swizzles_;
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
                             std::span<const std::uint8_t> rgba, TextureOptions options, Alpha alpha) {
  if (!pixels_fit(width, height, rgba.size())) return {};
  TextureHandle handle = make(std::move(name), width, height, options, alpha);
  handle.set(width, height, rgba);
  return handle;
}

TextureHandle Textures::load(std::string name, std::uint32_t width, std::uint32_t height,
                             std::span<const std::uint32_t> argb, TextureOptions options, Alpha alpha) {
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
  for (const GLuint name : graveyard_->changed) ids.push_back(reinterpret_cast<void*>(static_cast<std::uintptr_t>(name)));
  graveyard_->changed.clear();
  return ids;
}

void Textures::shutdown() {
  collect();
  std::lock_guard lock(graveyard_->mutex);
  // Handles that outlive the GL context have nothing left to delete.
  graveyard_->alive = false;
}

}  // namespace kinu::ui
