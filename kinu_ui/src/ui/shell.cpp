#include "ui/shell.hpp"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>
#include <SDL_opengl.h>

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include "ui/areas.hpp"
#include "ui/displays.hpp"
#include "ui/frame_settle.hpp"
#include "ui/headless.hpp"
#include "ui/pointer_os.hpp"
#include "ui/retained_frame.hpp"
#include "ui/shader_warmup.hpp"
#include "ui/state_file.hpp"
#include "ui/window_geometry.hpp"
#include "ui/window_report.hpp"

namespace kinu::ui {

struct Waker::State {
  std::mutex mutex;
  bool alive = true;
  Uint32 event_type = 0;
};

void Waker::wake() const {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  if (!state_->alive) return;
  SDL_Event e{};
  e.type = state_->event_type;
  SDL_PushEvent(&e);
}

namespace {

// Where the window state keeps the faces baked at the end of the last run.
Id baked_faces_id() { return make_id("kinu_ui.baked_faces"); }

bool utf8_character_type() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The window system turns a title into its text properties by the C library's character type;
// in the "C" locale of an environment without LANG an em dash comes out as Latin-1 garbage and
// the UTF-8 title is not written at all. The texts this shell hands on are UTF-8, so it takes the
// environment's character type when that is UTF-8 and else the C library's own UTF-8 one. The
// other categories stay "C": numbers are read and written the same everywhere.
void use_utf8_character_type() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && utf8_character_type()) return;
  for (const char* name : {"C.UTF-8", "C.utf8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr && utf8_character_type()) return;
  }
}

// The displays' bounds, desktop pixels.
std::vector<PixelRect> display_bounds() {
  std::vector<PixelRect> bounds;
  for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(i, &r) == 0) bounds.push_back({r.x, r.y, r.x + r.w, r.y + r.h});
  }
  return bounds;
}

// How long a new window waits for the window system to maximise it.
constexpr Uint32 maximise_wait_ms = 1000;

// Puts a window just opened at `g` (its size and place already asked for) before the first frame.
// A maximised window is maximised from there, so that it comes back there, and waits for its
// maximised size, so that the first frame is drawn at it.
void open_at(SDL_Window* window, const WindowGeometry& g) {
  (void)place_inner_area(window, g.x, g.y);
  if (!g.maximised) return;
  SDL_MaximizeWindow(window);
  const Uint32 until = SDL_GetTicks() + maximise_wait_ms;
  while ((SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) == 0 &&
         !SDL_TICKS_PASSED(SDL_GetTicks(), until)) {
    SDL_PumpEvents();
    SDL_Delay(5);
  }
}

// The window's place and size now.
WindowGeometry shown_geometry(SDL_Window* window) {
  WindowGeometry g;
  SDL_GetWindowPosition(window, &g.x, &g.y);
  SDL_GetWindowSize(window, &g.width, &g.height);
  return g;
}

// What the library's paste reads: the text of this frame's paste event, else the system clipboard.
struct Clipboard {
  const InputSequencer* sequencer = nullptr;
  std::string text;
};

const char* get_clipboard(void* user_data) {
  auto* c = static_cast<Clipboard*>(user_data);
  if (c->sequencer && c->sequencer->paste_text()) return c->sequencer->paste_text()->c_str();
  char* t = SDL_GetClipboardText();
  c->text = t ? t : "";
  SDL_free(t);
  return c->text.c_str();
}

void set_clipboard(void*, const char* text) { SDL_SetClipboardText(text); }

std::optional<std::string> system_clipboard_text() {
  if (!SDL_HasClipboardText()) return std::nullopt;
  char* t = SDL_GetClipboardText();
  std::optional<std::string> text;
  if (t && *t) text = t;
  SDL_free(t);
  return text;
}

WindowImage read_back(int width, int height) {
  WindowImage image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> bottom_up(stride * static_cast<std::size_t>(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  image.rgba.resize(bottom_up.size());
  for (int y = 0; y < height; ++y) {
    std::copy_n(bottom_up.data() + static_cast<std::size_t>(height - 1 - y) * stride, stride,
                image.rgba.data() + static_cast<std::size_t>(y) * stride);
  }
  for (std::size_t i = 3; i < image.rgba.size(); i += 4)
    image.rgba[i] = 255;  // the window is opaque
  return image;
}

// A GL 3.2 core context lets the renderer draw lists past 64k vertices; 3.0 is the fallback.
SDL_GLContext create_gl_context(SDL_Window* window, const char** glsl_version) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  if (SDL_GLContext gl = SDL_GL_CreateContext(window)) {
    *glsl_version = "#version 150";
    return gl;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  *glsl_version = "#version 130";
  return SDL_GL_CreateContext(window);
}

// What the window's redraw needs beside the frame's draw lists.
struct DrawnChanges {
  std::vector<void*>
      textures;  // textures uploaded or given other options: pixels the lists do not show
  std::vector<CopyableTexture> copyable;  // textures the window may copy where they are drawn 1:1
  bool fonts_rebuilt = false;
};

// One frame after the window's events were gathered into `fresh`: the hook, then the plugins,
// see them; the sequencer decides what the library gets now (the rest waits for the next frame);
// fonts are baked between frames, never during one; the application's update runs inside the
// library's frame. `start_device` begins the GPU back end's frame, told whether the fonts were
// baked again.
// `woken`: the window woke for an event (else for a deadline, or to settle the last frame).
// True when the next frame must follow at once to show what this one changed.
// `changes`: what the frame's draw lists cannot tell, for the window's redraw.
bool run_one_frame(Context& ctx, AppInterface& app, InputSequencer& sequencer,
                   FrameSettler& settler, bool woken, RawInput& fresh, WindowFrame& frame,
                   float native_ppp, float ppp,
                   const std::function<void(bool fonts_rebuilt)>& start_device,
                   DrawnChanges& changes) {
  ImGuiIO& io = ImGui::GetIO();
  app.raw_input_hook(ctx, fresh);
  ctx.plugins().run(ctx, fresh);
  // The library's clock (double-clicks, hover and popup delays) follows the input's, which the
  // hook may set: a test's frames a fixed step apart read alike on a loaded machine.
  io.DeltaTime = static_cast<float>(std::max(fresh.time - ctx.input().time, 1e-4));
  RawInput input;
  input.events = sequencer.take_frame(std::move(fresh.events));
  if (sequencer.has_pending()) frame.request_repaint();
  woken = woken || !input.events.empty();
  input.modifiers = sequencer.feed(io, input.events, fresh.modifiers);
  input.focused = fresh.focused;
  input.time = fresh.time;
  input.pixels_per_point = ppp;
  input.screen_size = fresh.screen_size;
  fresh.events.clear();
  io.DisplaySize = ImVec2(input.screen_size.x, input.screen_size.y);
  io.DisplayFramebufferScale = ImVec2(ppp, ppp);

  std::vector<FontId> always;
  for (const auto& [style, id] : ctx.style().text_styles) always.push_back(id);
  const bool rebuilt = ctx.fonts().rebuild_if_needed(*io.Fonts, ppp, always);
  io.FontDefault = ctx.fonts().resolve(ctx.style().text_style(TextStyle::Body), ppp).font;

  ctx.begin_frame(frame, std::move(input), native_ppp);
  ctx.sync_style();
  start_device(rebuilt);
  ImGui::NewFrame();
  app.update(ctx, frame);
  ctx.end_frame();
  ImGui::Render();
  record_frame_areas(ctx);
  changes.textures = ctx.textures().take_changed();
  changes.copyable = ctx.textures().copyable();
  changes.fonts_rebuilt = rebuilt;
  return settler.after_frame(*ImGui::GetDrawData(), woken, !changes.textures.empty() || rebuilt);
}
}  // namespace

class Shell {
 public:
  static std::expected<void, UiError> run(const WindowDesc& desc,
                                          const std::filesystem::path& state_file,
                                          const AppCreator& create);
  // How long the window sleeps after a frame: not at all while playback or the like asks for
  // frames or the last frame has not settled (`again`), else until the earliest deadline the
  // frame was given, the caret's blink, or the idle repaint.
  static std::chrono::milliseconds next_wait(const WindowFrame& frame, bool again) {
    const auto asked = frame.repaint_after_;
    if (again || (asked && asked->count() == 0)) return std::chrono::milliseconds(0);
    auto wait = asked.value_or(idle_repaint_delay());
    if (const auto caret = FrameSettler::library_deadline()) wait = std::min(wait, *caret);
    return wait;
  }

 private:
  struct Window;
  // The library, the window, its GPU context and the application, opened in that order; on
  // failure whatever was opened is closed again.
  static std::expected<std::unique_ptr<Window>, UiError> open_window(
      const WindowDesc& desc, const std::filesystem::path& state_file, const AppCreator& create);
  // One pass of the loop: waits for an event or a deadline, then runs and draws a frame unless
  // it woke only to keep the state file. False once the window is to close.
  static bool next_frame(Window& w);
  // The application's exit, the state file kept a last time, and everything open closed.
  static void close_window(std::unique_ptr<Window> w);
  // Closes what open_window opened, newest first.
  static void shut_down(Window& w);
  // The window-state file's text now: the faces baked and the geometry to keep among it.
  static std::string state_text(Window& w);
};

// Everything the window holds while it runs. It stays at one address: the library's settings
// handlers and clipboard, and the frame of the creation, point into it.
struct Shell::Window {
  using Clock = std::chrono::steady_clock;

  explicit Window(const WindowDesc& d) : desc(d) {}

  const WindowDesc& desc;
  std::shared_ptr<Waker::State> wake = std::make_shared<Waker::State>();
  Waker waker;
  std::unique_ptr<Context> ctx;
  InputSequencer sequencer;
  EventTranslator translator{system_clipboard_text};
  Clipboard clipboard{&sequencer, {}};
  std::optional<WindowGeometry> kept_geometry;
  std::optional<StateFileKeeper> state_keeper;
  std::optional<WindowGeometry> opening;
  WindowGeometry asked;
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  ShaderWarmup warmup;
  RetainedFrame retained;
  WindowFrame creation_frame;
  std::unique_ptr<AppInterface> app;

  Clock::time_point start;
  Clock::time_point next_repaint;
  FrameSettler settler;
  WindowReport report;
  std::optional<GeometryTracker> geometry;
  bool close_pending = false;
  bool device_ready = false;
  bool exposed = true;  // the window's pixels on screen are not the back buffer's
  std::vector<std::filesystem::path> dropped;
  RawInput fresh;
};

std::expected<void, UiError> Shell::run(const WindowDesc& desc,
                                        const std::filesystem::path& state_file,
                                        const AppCreator& create) {
  auto opened = open_window(desc, state_file, create);
  if (!opened) return std::unexpected(opened.error());
  while (next_frame(**opened)) {}
  close_window(std::move(*opened));
  return {};
}

std::expected<std::unique_ptr<Shell::Window>, UiError> Shell::open_window(
    const WindowDesc& desc, const std::filesystem::path& state_file, const AppCreator& create) {
  use_utf8_character_type();
  if (!desc.activate) SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return std::unexpected(UiError::system(SDL_GetError()));

  auto w = std::make_unique<Window>(desc);
  w->wake->event_type = SDL_RegisterEvents(1);
  w->waker.state_ = w->wake;
  w->ctx = std::make_unique<Context>();
  w->ctx->set_waker(w->waker);

  // The state file is read before the window opens: it holds the window's kept geometry.
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the state file is ours, written atomically
  io.BackendPlatformName = "kinu_sdl2";
  io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
  io.GetClipboardTextFn = get_clipboard;
  io.SetClipboardTextFn = set_clipboard;
  io.ClipboardUserData = &w->clipboard;
  map_imgui_keys(io);
  install_memory_settings(w->ctx->memory());
  install_geometry_settings(w->kept_geometry);
  // A file that is no plain file or too large reads as none, and gives the defaults.
  remove_stale_temporaries(state_file);
  const std::string state = without_surplus_entries(read_state_file(state_file));
  if (!state.empty()) ImGui::LoadIniSettingsFromMemory(state.data(), state.size());
  w->state_keeper.emplace(state_file, ImGui::SaveIniSettingsToMemory(),
                          StateFileKeeper::Clock::now());
  // The faces the last run drew with are baked before the first frame.
  if (const auto faces = w->ctx->memory().persisted(baked_faces_id()))
    w->ctx->fonts().expect_faces(*faces);

  if (desc.restore_geometry && w->kept_geometry) {
    w->opening =
        fitted_geometry(*w->kept_geometry, display_bounds(), desc.min_width, desc.min_height);
  }
  w->asked = WindowGeometry{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, desc.inner_width,
                            desc.inner_height, false};
  if (w->opening) w->asked = *w->opening;

  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  const WindowGeometry& asked = w->asked;
  w->window =
      SDL_CreateWindow(desc.title.c_str(), asked.x, asked.y, asked.width, asked.height, flags);
  if (!w->window) {
    std::string error = SDL_GetError();
    shut_down(*w);
    return std::unexpected(UiError::system(std::move(error)));
  }
  SDL_SetWindowMinimumSize(w->window, desc.min_width, desc.min_height);
  if (w->opening) open_at(w->window, asked);
  // An icon the window cannot take leaves the window system's default.
  if (desc.icon && !desc.icon->rgba.empty())
    (void)set_window_icons(w->window, std::span(&*desc.icon, 1));
  const char* glsl_version = nullptr;
  w->gl = create_gl_context(w->window, &glsl_version);
  if (!w->gl) {
    std::string error = SDL_GetError();
    shut_down(*w);
    return std::unexpected(UiError::system(std::move(error)));
  }
  SDL_GL_MakeCurrent(w->window, w->gl);
  SDL_GL_SetSwapInterval(1);
  SDL_EventState(SDL_DROPFILE, desc.accepts_drops ? SDL_ENABLE : SDL_DISABLE);

  // Before the rest of the start, so that it is done by the first frame.
  w->warmup.start(w->window, glsl_version);
  ImGui_ImplOpenGL3_Init(glsl_version);
  w->ctx->textures().init();
  // KINU_WHOLE_FRAMES draws every frame whole and swaps, for the window tests that compare the
  // ways.
  w->retained.init(w->window, std::getenv("KINU_WHOLE_FRAMES") == nullptr);
  w->ctx->textures().look_for_copies(w->retained.copies_pictures());

  // The pointer layer dispatches this window's pointer messages; injections wake the loop.
  attach_pointer_window(w->window, w->waker);

  w->ctx->set_frame(w->creation_frame);
  CreationContext creation{w->window, w->ctx.get()};
  auto created = create(creation);
  if (!created) {
    shut_down(*w);
    return std::unexpected(created.error());
  }
  w->app = std::move(*created);

  w->start = Window::Clock::now();
  w->next_repaint = w->start;
  if (w->report.on()) w->ctx->set_accessibility(true);
  w->report.attach(w->window);
  w->geometry.emplace(w->opening ? asked : shown_geometry(w->window), Window::Clock::now());
  return w;
}

std::string Shell::state_text(Window& w) {
  w.ctx->memory().set_persisted(baked_faces_id(), w.ctx->fonts().baked_faces_text());
  if (w.desc.keep_geometry) w.kept_geometry = w.geometry->kept();
  std::size_t size = 0;
  const char* ini = ImGui::SaveIniSettingsToMemory(&size);
  return std::string(ini, size);
}

bool Shell::next_frame(Window& w) {
  using Clock = Window::Clock;
  const auto text = [&] { return state_text(w); };
  int width = 0, height = 0, dw = 0, dh = 0;
  float native_ppp = 1.0f, ppp = 1.0f;
  const auto measure = [&] {
    SDL_GetWindowSize(w.window, &width, &height);
    SDL_GL_GetDrawableSize(w.window, &dw, &dh);
    native_ppp = width > 0 ? static_cast<float>(dw) / static_cast<float>(width) : 1.0f;
    ppp = native_ppp * w.ctx->zoom_factor();
  };
  measure();
  // Window coordinates of the events to points.
  const float points_per_unit = native_ppp / ppp;

  bool had_events = false;
  auto handle = [&](SDL_Event& event) {
    had_events = true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
      w.exposed = true;
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
      w.close_pending = true;
    } else if (event.type == SDL_DROPFILE) {
      w.dropped.emplace_back(event.drop.file);
      SDL_free(event.drop.file);
    } else if (event.type == w.wake->event_type) {
      // Only wakes the wait below; the frame follows.
    } else {
      dispatch_window_event(event);
      w.translator.translate(event, points_per_unit,
                             Vec2{static_cast<float>(width), static_cast<float>(height)}, w.fresh);
    }
  };
  // Sleep until an event arrives, the repaint asked for is due or the state file is to be kept.
  SDL_Event event;
  const auto now = Clock::now();
  auto wake_at = w.next_repaint;
  if (const auto keep_at = w.state_keeper->wake_at()) wake_at = std::min(wake_at, *keep_at);
  if (wake_at > now) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake_at - now).count();
    if (w.report.on()) w.report.going_to_sleep(wake_at);
    const bool woken_by_event =
        SDL_WaitEventTimeout(&event, static_cast<int>(std::min<long long>(wait + 1, 0x7fffffff)));
    if (w.report.on()) w.report.woke();
    if (woken_by_event) handle(event);
  }
  while (SDL_PollEvent(&event)) handle(event);
  if (!had_events && Clock::now() < w.next_repaint) {
    // Woken for the state file alone: no frame is due.
    w.state_keeper->keep_if_due(Clock::now(), text);
    return true;
  }
  // The frame is laid out at the size the window has once its events are in: a resize that
  // arrived while waiting shows now, not at the next repaint asked for, which may be seconds off.
  measure();
  if (const Uint32 state = SDL_GetWindowFlags(w.window); (state & SDL_WINDOW_MINIMIZED) == 0) {
    w.geometry->frame(shown_geometry(w.window), (state & SDL_WINDOW_MAXIMIZED) != 0, Clock::now());
  }
  // Pen frames that arrived meanwhile, as the window's pointer messages.
  dispatch_pointer_frames(w.fresh, 1.0f / ppp);

  const auto frame_start = Clock::now();
  w.fresh.time = std::chrono::duration<double>(frame_start - w.start).count();
  w.fresh.pixels_per_point = ppp;
  w.fresh.screen_size = Vec2{static_cast<float>(dw), static_cast<float>(dh)} / ppp;

  WindowFrame frame;
  frame.close_requested_ = w.close_pending;
  frame.dropped_ = std::move(w.dropped);
  w.dropped.clear();
  w.ctx->set_frame(frame);

  // A frame drawn for a deadline is followed by another only when it changed the picture.
  const bool woken = had_events;
  DrawnChanges changes;
  const bool again = run_one_frame(
      *w.ctx, *w.app, w.sequencer, w.settler, woken, w.fresh, frame, native_ppp, ppp,
      [&](bool fonts_rebuilt) {
        if (fonts_rebuilt && w.device_ready) {
          ImGui_ImplOpenGL3_DestroyFontsTexture();
          ImGui_ImplOpenGL3_CreateFontsTexture();
        }
        ImGui_ImplOpenGL3_NewFrame();
        w.device_ready = true;
      },
      changes);
  w.ctx->cursors().apply();

  w.warmup.wait_for_first_frame(shader_warmup_wait_limit);
  glViewport(0, 0, dw, dh);
  w.retained.draw(*ImGui::GetDrawData(), dw, dh, changes.textures, changes.copyable,
                  changes.fonts_rebuilt);
  if (frame.screenshot_) frame.screenshot_(read_back(dw, dh));
  w.retained.show(std::exchange(w.exposed, false));
  if (w.report.on()) w.report.frame_drawn(w.fresh.time, woken, w.ctx->access().to_json());
  w.state_keeper->frame_drawn();
  w.ctx->textures().collect();

  if (auto copied = w.ctx->take_copied_text()) SDL_SetClipboardText(copied->c_str());
  if (frame.title_) SDL_SetWindowTitle(w.window, frame.title_->c_str());
  if (frame.always_on_top_)
    SDL_SetWindowAlwaysOnTop(w.window, *frame.always_on_top_ ? SDL_TRUE : SDL_FALSE);
  if (frame.focus_) {
    SDL_RaiseWindow(w.window);
    SDL_SetWindowInputFocus(w.window);
  }
  bool running = true;
  if (w.close_pending && !frame.cancel_close_) running = false;
  if (frame.cancel_close_) w.close_pending = false;
  if (frame.request_close_) {
    w.close_pending = true;
    frame.request_repaint();
  }
  if (frame.close_) running = false;
  // Deadlines count from the frame's start, the time the frame's interface code saw.
  const auto least_gap =
      frame.input_frame_
          ? Clock::duration::zero()
          : std::chrono::duration_cast<Clock::duration>(w.retained.least_frame_gap());
  w.next_repaint = std::max(frame_start + next_wait(frame, again), frame_start + least_gap);
  if (w.retained.awaits_window_size())
    w.next_repaint = std::min(w.next_repaint, frame_start + least_gap);
  w.ctx->set_frame(w.creation_frame);
  w.state_keeper->keep_if_due(Clock::now(), text);
  return running;
}

void Shell::close_window(std::unique_ptr<Window> w) {
  w->app->on_exit();
  w->app.reset();
  w->state_keeper->keep_at_close(state_text(*w));
  shut_down(*w);
}

void Shell::shut_down(Window& w) {
  if (!w.gl) {
    // The window or its GPU context failed to open: nothing after them was started.
    if (w.window) SDL_DestroyWindow(w.window);
    ImGui::DestroyContext();
    w.ctx.reset();
    SDL_Quit();
    return;
  }
  w.warmup.wait();
  detach_pointer_window();
  w.ctx->textures().shutdown();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext();
  w.ctx.reset();
  {
    std::lock_guard lock(w.wake->mutex);
    w.wake->alive = false;
  }
  SDL_GL_DeleteContext(w.gl);
  SDL_DestroyWindow(w.window);
  SDL_Quit();
}

void post_file_drop(const std::filesystem::path& path) {
  SDL_Event event{};
  event.type = SDL_DROPFILE;
  // The receiving loop frees it with SDL_free, as it does the window system's own drops.
  event.drop.file = SDL_strdup(path.c_str());
  if (event.drop.file == nullptr) return;
  if (SDL_PushEvent(&event) != 1) SDL_free(event.drop.file);
}

struct HeadlessFrames::State {
  Context ctx;
  InputSequencer sequencer;
  FrameSettler settler;
  std::chrono::milliseconds next_wait{0};
  RawInput fresh;
  WindowFrame idle_frame;
};

HeadlessFrames::HeadlessFrames(Vec2 size) : state_(std::make_unique<State>()) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  map_imgui_keys(io);
  state_->fresh.screen_size = size;
  state_->ctx.set_frame(state_->idle_frame);
}

HeadlessFrames::~HeadlessFrames() { ImGui::DestroyContext(); }

Context& HeadlessFrames::context() { return state_->ctx; }

void HeadlessFrames::frame(AppInterface& app, std::vector<Event> events, Modifiers held,
                           double secs) {
  State& st = *state_;
  st.fresh.events = std::move(events);
  st.fresh.modifiers = held;
  // Events the sequencer held back get the frames that follow at once, as in the window.
  for (bool first = true; first || st.sequencer.has_pending(); first = false) {
    if (!first) st.fresh.events.clear();
    const double step = first ? secs : 1.0 / 60;
    st.fresh.time += step;
    WindowFrame frame;
    st.ctx.set_frame(frame);
    DrawnChanges changes;
    const bool again = run_one_frame(
        st.ctx, app, st.sequencer, st.settler, first && !st.fresh.events.empty(), st.fresh, frame,
        1.0f, 1.0f, [](bool) {}, changes);
    st.next_wait = Shell::next_wait(frame, again);
    st.ctx.set_frame(st.idle_frame);
  }
}

std::chrono::milliseconds HeadlessFrames::next_frame_in() const { return state_->next_wait; }

std::expected<void, UiError> run_native(const WindowDesc& desc,
                                        const std::filesystem::path& state_file,
                                        const AppCreator& create) {
  return Shell::run(desc, state_file, create);
}

}  // namespace kinu::ui
