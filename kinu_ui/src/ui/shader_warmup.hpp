// The GL's code for the toolkit's draws made ahead of the first frame. A GL that rasterises on the
// processor compiles code for each kind of draw the first time it meets it and keeps the code in
// the user's shader cache; on a new account's first start the cache is empty and the first frame
// waits for the compiler. The warm-up makes the same draw (the renderer's program, vertex layout,
// texture and state, at no pixel) in a GL context of its own, on a thread and display connection
// of its own, while the window's thread goes on starting the program: the first frame then finds
// the code in the cache. The first frame waits for the warm-up to end, for a bounded time: the
// warm-up started its compiling before the frame would have, and compiling the same code beside
// it gains nothing. Where the cache already has the code, the warm-up takes a few milliseconds on
// another core.
#pragma once

#include <chrono>
#include <future>
#include <thread>

namespace kinu::ui {

class ShaderWarmup {
 public:
  ShaderWarmup() = default;
  ShaderWarmup(const ShaderWarmup&) = delete;
  ShaderWarmup& operator=(const ShaderWarmup&) = delete;
  ~ShaderWarmup() { wait(); }

  // With `window`'s (an SDL window's) GL context current on this thread, made as `glsl_version`
  // ("#version 150": a 3.2 core context; else 3.0) says: starts the warm-up where the GL
  // rasterises on the processor and the window is on X11; otherwise does nothing.
  void start(void* window, const char* glsl_version);
  // Before the first frame is drawn: waits for the warm-up to end, at most `longest`; at once
  // after the first call.
  void wait_for_first_frame(std::chrono::milliseconds longest);
  // Waits for it to end; before the window's GL library is unloaded.
  void wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
  std::future<void> done_;
};

// How long a first frame waits for the warm-up: longer than the GL's compiling of the renderer's
// code on a busy machine, short enough that a stuck warm-up costs the first frame little.
inline constexpr std::chrono::milliseconds shader_warmup_wait_limit{400};

}  // namespace kinu::ui
