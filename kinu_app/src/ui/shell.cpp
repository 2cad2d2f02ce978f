/*
 * Runs the application inside one SDL window: it sets up SDL, OpenGL and ImGui, lets the creator
 * build the application, then loops until a close goes through. Each pass sleeps until an event or
 * the due repaint, feeds the events to ImGui's input state, hands the application a fresh Frame,
 * draws, and then acts on the requests left in that Frame. ImGui's layout text is loaded from the
 * state file before the first frame and written back after the last. Teardown runs in the reverse
 * order of setup, with the application destroyed first.
 */
#include "ui/shell.hpp"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <SDL_opengl.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace kinu::ui {
namespace {

// The longest sleep between frames when no event comes and the last frame asked for no repaint.
constexpr auto idle_repaint = std::chrono::seconds(5);

// A file that is missing or cannot be opened gives an empty string, which run takes as no saved
// layout.
std::string read_state(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Written whole under a temporary sibling name, then moved into place.
void write_state(const std::filesystem::path& file, const std::string& text) {
  // Filesystem errors go to ec instead of being thrown; a directory that could not be made shows
  // up as the failed open below.
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  auto tmp = file;
  // Appended to the full name, so "ui.ini" becomes "ui.ini.tmp" in the same directory and the
  // rename stays on one filesystem.
  tmp += ".tmp";
  {
    // The inner scope closes the stream before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << text;
    // A failed write returns here, before the rename, and leaves the previous state file as it
    // was.
    if (!out.flush()) return;
  }
  std::filesystem::rename(tmp, file, ec);
}

// KeyMap holds, for each ImGui key, its index in KeysDown. feed indexes KeysDown by SDL scancode,
// so the values here must be scancodes too, not key symbols.
void map_keys(ImGuiIO& io) {
  const std::pair<ImGuiKey, SDL_Scancode> keys[] = {
      {ImGuiKey_Tab, SDL_SCANCODE_TAB},         {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
      {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT}, {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
      {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},   {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
      {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN}, {ImGuiKey_Home, SDL_SCANCODE_HOME},
      {ImGuiKey_End, SDL_SCANCODE_END},          {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
      {ImGuiKey_Delete, SDL_SCANCODE_DELETE},    {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
      {ImGuiKey_Space, SDL_SCANCODE_SPACE},      {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
      {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},    {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
      {ImGuiKey_A, SDL_SCANCODE_A},              {ImGuiKey_C, SDL_SCANCODE_C},
      {ImGuiKey_V, SDL_SCANCODE_V},              {ImGuiKey_X, SDL_SCANCODE_X},
      {ImGuiKey_Y, SDL_SCANCODE_Y},              {ImGuiKey_Z, SDL_SCANCODE_Z},
  };
  for (auto [key, code] : keys) io.KeyMap[key] = code;
}

// Feeds one window event to the toolkit's input state.
void feed(ImGuiIO& io, const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      // Window coordinates, the same units as the DisplaySize that run sets; not drawable pixels.
      io.MousePos = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // ImGui numbers left, right, middle as 0, 1, 2, while SDL puts the middle button before the
      // right one. Other buttons become -1 and are dropped.
      const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                  : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      if (b >= 0) io.MouseDown[b] = e.type == SDL_MOUSEBUTTONDOWN;
      break;
    }
    case SDL_MOUSEWHEEL:
      // Added up, because several wheel events can arrive before one frame.
      io.MouseWheel += static_cast<float>(e.wheel.y);
      io.MouseWheelH += static_cast<float>(e.wheel.x);
      break;
    case SDL_TEXTINPUT:
      io.AddInputCharactersUTF8(e.text.text);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int code = e.key.keysym.scancode;
      if (code >= 0 && code < IM_ARRAYSIZE(io.KeysDown)) io.KeysDown[code] = e.type == SDL_KEYDOWN;
      // Modifiers are read from SDL's current state at each key event; each mask covers the left
      // and the right key.
      const SDL_Keymod mod = SDL_GetModState();
      io.KeyShift = (mod & KMOD_SHIFT) != 0;
      io.KeyCtrl = (mod & KMOD_CTRL) != 0;
      io.KeyAlt = (mod & KMOD_ALT) != 0;
      io.KeySuper = (mod & KMOD_GUI) != 0;
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) io.AddFocusEvent(true);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) io.AddFocusEvent(false);
      // ImGui's value for no mouse position, so nothing stays hovered once the pointer has left.
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
      break;
    default:
      break;
  }
}

// Copies the current framebuffer, sizes in drawable pixels. It has to run before the buffer swap,
// after which the back buffer's content is undefined.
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
    // OpenGL returns the bottom row first, so rows are flipped: with height 3, output row 0 comes
    // from row 2 and row 2 from row 0.
    std::copy_n(bottom_up.data() + static_cast<std::size_t>(height - 1 - y) * stride, stride,
                image.rgba.data() + static_cast<std::size_t>(y) * stride);
  }
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;  // the window is opaque
  return image;
}

}  // namespace

// Frame names this class as its friend, which is how run reads and fills the Frame's private
// fields.
class Shell {
 public:
  static std::expected<void, std::string> run(const WindowDesc& desc, const std::filesystem::path& state_file,
                                              const AppCreator& create);
};

std::expected<void, std::string> Shell::run(const WindowDesc& desc, const std::filesystem::path& state_file,
                                            const AppCreator& create) {
  // Hints and the GL attributes below take effect on what is created later, so they come before
  // the window.
  if (!desc.activate) SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return std::unexpected(std::string(SDL_GetError()));

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Window* window = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        desc.inner_width, desc.inner_height, flags);
  if (!window) {
    // Copied before SDL_Quit, since the text belongs to SDL.
    std::string error = SDL_GetError();
    SDL_Quit();
    return std::unexpected(error);
  }
  SDL_SetWindowMinimumSize(window, desc.min_width, desc.min_height);
  if (desc.icon && !desc.icon->rgba.empty()) {
    // The surface borrows the icon's pixels, hence the const_cast, and freeing it leaves them
    // alone. The pitch is in bytes: a 32 pixel wide icon has 128.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(desc.icon->rgba.data()), static_cast<int>(desc.icon->width),
        static_cast<int>(desc.icon->height), 32, static_cast<int>(desc.icon->width * 4), SDL_PIXELFORMAT_RGBA32);
    if (icon) {
      SDL_SetWindowIcon(window, icon);
      SDL_FreeSurface(icon);
    }
  }
  SDL_GLContext gl = SDL_GL_CreateContext(window);
  if (!gl) {
    std::string error = SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return std::unexpected(error);
  }
  SDL_GL_MakeCurrent(window, gl);
  // Asks for swaps that wait for the display's refresh, which paces an application that requests a
  // repaint in every frame.
  SDL_GL_SetSwapInterval(1);
  if (desc.accepts_drops) SDL_EventState(SDL_DROPFILE, SDL_ENABLE);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the state file is ours, written atomically
  io.BackendPlatformName = "kinu_sdl2";
  map_keys(io);
  const std::string state = read_state(state_file);
  if (!state.empty()) ImGui::LoadIniSettingsFromMemory(state.data(), state.size());
  ImGui_ImplOpenGL3_Init("#version 130");

  // The creator runs once the window, the GL context and ImGui exist, so it may use them. If it
  // fails, they are torn down and the state file is not written.
  CreationContext context{window};
  auto created = create(context);
  if (!created) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return std::unexpected(created.error());
  }
  std::unique_ptr<AppInterface> app = std::move(*created);

  using Clock = std::chrono::steady_clock;
  auto last_frame = Clock::now();
  // Already due, so the first frame is drawn without waiting.
  auto next_repaint = last_frame;
  bool close_pending = false;
  std::vector<std::filesystem::path> dropped;
  bool running = true;
  while (running) {
    auto handle = [&](SDL_Event& event) {
      if (event.type == SDL_QUIT ||
          (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
        // SDL can send both events for one close; the flag merges them into one request.
        close_pending = true;
      } else if (event.type == SDL_DROPFILE) {
        dropped.emplace_back(event.drop.file);
        // SDL hands over this string; the path has its own copy by now.
        SDL_free(event.drop.file);
      } else {
        feed(io, event);
      }
    };
    // Sleep until an event arrives or the repaint the application asked for is due.
    SDL_Event event;
    const auto now = Clock::now();
    if (next_repaint > now) {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_repaint - now).count();
      // The cast to milliseconds rounds down, so 2.7 ms left becomes 2, and the added 1 keeps the
      // loop from waking early and spinning. The limit keeps the value within int.
      if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<long long>(wait + 1, 0x7fffffff)))) handle(event);
    }
    while (SDL_PollEvent(&event)) handle(event);

    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    // A window of 1600 by 960 points with a 3200 by 1920 drawable gets scale 2. At zero size the
    // previous scale stays, which avoids a division by zero.
    if (w > 0 && h > 0) io.DisplayFramebufferScale = ImVec2(static_cast<float>(dw) / w, static_cast<float>(dh) / h);
    const auto frame_start = Clock::now();
    // ImGui needs a time step above zero, even when two frames start at nearly the same instant.
    io.DeltaTime = std::max(1e-4f, std::chrono::duration<float>(frame_start - last_frame).count());
    last_frame = frame_start;

    Frame frame;
    frame.close_requested_ = close_pending;
    // Each dropped file is delivered to one frame; clear puts the moved-from vector back into a
    // known state.
    frame.dropped_ = std::move(dropped);
    dropped.clear();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    app->update(frame);
    ImGui::Render();

    glViewport(0, 0, dw, dh);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (frame.screenshot_) frame.screenshot_(read_back(dw, dh));
    SDL_GL_SwapWindow(window);

    if (frame.title_) SDL_SetWindowTitle(window, frame.title_->c_str());
    // The application has just seen close_requested in update; unless it called cancel_close in
    // that same frame, the loop ends. This test must come before the next line resets the flag.
    if (close_pending && !frame.cancel_close_) running = false;
    if (frame.cancel_close_) close_pending = false;
    // Comes last, so close wins over cancel_close in the same frame.
    if (frame.close_) running = false;
    next_repaint = Clock::now() + frame.repaint_after_.value_or(idle_repaint);
  }

  // The application goes first, while the GL context and ImGui are still there for its cleanup.
  app->on_exit();
  app.reset();
  std::size_t state_size = 0;
  // The text belongs to ImGui's context, so it is copied and written before DestroyContext.
  const char* ini = ImGui::SaveIniSettingsToMemory(&state_size);
  write_state(state_file, std::string(ini, state_size));
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return {};
}

std::expected<void, std::string> run_native(const WindowDesc& desc, const std::filesystem::path& state_file,
                                            const AppCreator& create) {
  return Shell::run(desc, state_file, create);
}

}  // namespace kinu::ui
