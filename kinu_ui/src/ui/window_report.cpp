// The window's report for tests that drive it from outside: its tree, its frames and its loop.
#include "ui/window_report.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "ui/state_file.hpp"
#include "ui/x11_window.hpp"

namespace kinu::ui {
namespace {

double monotonic_secs(WindowReport::Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

std::string secs_text(double secs) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", secs);
  return text;
}

bool events_queued() { return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE; }

}  // namespace

// steady_clock is the CLOCK_MONOTONIC a test reads its own time from.
static_assert(std::chrono::steady_clock::is_steady);

WindowReport::WindowReport() {
  if (const char* dir = std::getenv("KINU_WINDOW_REPORT_DIR"); dir != nullptr && *dir != '\0')
    dir_ = dir;
}

void WindowReport::attach(void* window) {
  if (!on()) return;
  if (const std::optional<X11Window> x11 = x11_window_of(window)) display_ = x11->display;
  // The window system's messages reach the filter alone, which drops them: the loop sees the
  // events it sees without the report.
  SDL_SetEventFilter([](void* self, SDL_Event* e) { return filter(self, e); }, this);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

int WindowReport::filter(void* self, void* event) {
  const auto* e = static_cast<const SDL_Event*>(event);
  if (e->type != SDL_SYSWMEVENT) return 1;
  const SDL_SysWMmsg* msg = e->syswm.msg;
  if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11) return 0;
  const XEvent& x = msg->msg.x11.event;
  if (x.type != ClientMessage || x.xclient.format != 32 || x.xclient.data.l[0] != report_mark_word)
    return 0;
  auto& report = *static_cast<WindowReport*>(self);
  std::string text =
      "mark " + std::to_string(x.xclient.data.l[1]) + " " + secs_text(monotonic_secs(Clock::now()));
  // Events sent before the mark were read before it: none queued means none left to draw.
  if (report.waiting_ && !events_queued())
    text += " asleep " + secs_text(monotonic_secs(report.until_));
  report.line(text);
  return 0;
}

void WindowReport::frame_drawn(double secs, bool woken, const std::string& tree) {
  if (tree != tree_) {
    tree_ = tree;
    // Not synced: a frame never waits on the disk for a report.
    (void)write_state_file(dir_ / "access.json", tree_, false);
  }
  std::ofstream log(dir_ / "frames.log", std::ios::app);
  log << secs << (woken ? " woken\n" : " settle\n");
}

void WindowReport::going_to_sleep(Clock::time_point until) {
  // The frame's pictures are at the X server before the loop says it sleeps, so that a test that
  // reads the window's pixels then reads them.
  if (display_ != nullptr) XSync(static_cast<Display*>(display_), False);
  waiting_ = true;
  until_ = until;
  if (!events_queued())
    line("sleep " + secs_text(monotonic_secs(Clock::now())) + " " +
         secs_text(monotonic_secs(until)));
}

void WindowReport::woke() { waiting_ = false; }

void WindowReport::line(const std::string& text) {
  std::ofstream log(dir_ / "loop.log", std::ios::app);
  log << text << '\n';
}

}  // namespace kinu::ui
