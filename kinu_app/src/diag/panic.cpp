// The panic hook. An uncaught exception reaches the terminate handler, which records through the
// recorder (skipping the event when this thread is inside the recorder or the lock stays taken)
// and then calls the handler it replaced for the standard report. A fatal signal records through
// the recorder's async-signal-safe path, prints its report with write(2) and re-raises the
// signal with the default action, so that the process still ends as the system expects.
#include "diag/panic.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_decode.hpp"
#include "diag/recorder.hpp"

namespace kinu::app::diag {
namespace {

std::terminate_handler previous_terminate = nullptr;
// The first fault records and reports; a second one (the abort of the terminate handler, a
// fault inside the handler) only ends the process.
std::atomic<bool> panic_handled{false};
std::atomic<bool> installed{false};

constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Room to run the handler on when the fault was a stack overflow.
constexpr std::size_t signal_stack_bytes = 64 * 1024;

std::string exception_message() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return {};
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s != nullptr ? s : "";
  } catch (...) {
    return {};
  }
}

[[noreturn]] void on_terminate() {
  if (!panic_handled.exchange(true)) {
    const bool decoder = audio::audio_tls_slot() != 0;
    core::json::Value payload{core::json::Value::Object{}};
    payload.insert("message", redact_paths(exception_message()));
    // An exception carries no source location.
    payload.insert("at", std::string());
    diag_record_panic(decoder ? "decoder_panic" : "panic", std::move(payload));
    if (decoder) std::_Exit(EXIT_FAILURE);
  }
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

const char* signal_text(int sig) {
  switch (sig) {
    case SIGSEGV: return "fatal signal SIGSEGV (invalid memory access)";
    case SIGBUS: return "fatal signal SIGBUS (bus error)";
    case SIGFPE: return "fatal signal SIGFPE (arithmetic fault)";
    case SIGILL: return "fatal signal SIGILL (illegal instruction)";
    case SIGABRT: return "fatal signal SIGABRT (aborted)";
    default: return "fatal signal";
  }
}

void on_fatal_signal(int sig) {
  if (!panic_handled.exchange(true)) {
    const char* text = signal_text(sig);
    diag_record_signal_panic(text);
    constexpr char prefix[] = "Velmora Zizuvora: ";
    (void)!::write(STDERR_FILENO, prefix, sizeof prefix - 1);
    (void)!::write(STDERR_FILENO, text, std::strlen(text));
    (void)!::write(STDERR_FILENO, "\n", 1);
  }
  // The handler was reset to the default action on entry and the signal is not blocked.
  ::raise(sig);
}

[[noreturn]] void throw_for_test() noexcept(false) {
  throw std::runtime_error("deliberate crash for testing");
}
// An exception leaving a function that may not throw ends the process through the terminate
// handler with the exception still current.
void escape_noexcept() noexcept { throw_for_test(); }

}  // namespace

void install_panic_hook() {
  if (installed.exchange(true)) return;
  previous_terminate = std::set_terminate(on_terminate);
  static std::vector<char> signal_stack(signal_stack_bytes);
  stack_t stack{};
  stack.ss_sp = signal_stack.data();
  stack.ss_size = signal_stack.size();
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  for (const int sig : fatal_signals) ::sigaction(sig, &action, nullptr);
}

void crash_for_test_when_asked() {
  const char* what = std::getenv(crash_for_test_env);
  if (what == nullptr) return;
  if (std::strcmp(what, "exception") == 0) escape_noexcept();
  if (std::strcmp(what, "signal") == 0) ::raise(SIGSEGV);
}

}  // namespace kinu::app::diag
