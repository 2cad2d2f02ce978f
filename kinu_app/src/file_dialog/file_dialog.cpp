// The file chooser child program and the hook that stands in for it in tests.
#include "file_dialog/file_dialog.hpp"

#include <mutex>

#include "export/process.hpp"
#include "export/tools.hpp"
#include "util/util.hpp"

namespace kinu::app::file_dialog {
namespace {

// The chooser's exit code when the user closed it without choosing.
constexpr int chooser_cancelled = 1;

// Guards hook_slot(): show_file_dialog and set_file_dialog_hook both hold it while they touch the
// slot. A function-local static is built on first use, so neither accessor depends on start-up
// order.
std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}
FileDialogHook& hook_slot() {
  static FileDialogHook hook;
  return hook;
}

}  // namespace

std::vector<std::string> file_chooser_arguments(const FileDialogRequest& request) {
  std::vector<std::string> args{"--file-selection", "--title=" + request.title};
  switch (request.kind) {
    case FileDialogKind::OpenOne: break;
    case FileDialogKind::OpenMany:
      args.emplace_back("--multiple");
      // The separator is a real line feed, which is what parse_file_chooser_output splits on; the
      // two have to change together.
      args.emplace_back("--separator=\n");
      break;
    case FileDialogKind::Save:
      args.emplace_back("--save");
      args.emplace_back("--confirm-overwrite");
      if (!request.suggested_name.empty()) args.push_back("--filename=" + request.suggested_name);
      break;
  }
  if (request.filter) {
    // A filter named "Images" with the extensions png and jpg gives the one argument
    // "--file-filter=Images | *.png *.jpg".
    std::string filter = "--file-filter=" + request.filter->name + " |";
    for (const auto& ext : request.filter->extensions) filter += " *." + ext;
    args.push_back(std::move(filter));
  }
  return args;
}

std::vector<std::filesystem::path> parse_file_chooser_output(std::string_view output) {
  std::vector<std::filesystem::path> paths;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    // Without a further line feed, `end` is npos and the rest of the output is the line, so an
    // unterminated last path still counts: "a\r\n\nb" gives a and b.
    std::string_view line = output.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) paths.emplace_back(std::string(line));
    // Has to come before the removal below: npos + 1 wraps to 0, nothing would be removed and the
    // loop would not end.
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return paths;
}

std::string missing_file_chooser_text(std::string_view title) {
  return std::string(title) + ": no file dialog can be shown because the program '" +
         std::string(file_chooser_program) + "' was not found. Install it (the Debian package " +
         std::string(file_chooser_program) + ") to choose files.";
}

FileDialogAnswer show_file_dialog(const FileDialogRequest& request) {
  // The hook is copied under the lock and called after it is released, so a hook may itself call
  // set_file_dialog_hook without a deadlock, and replacing it meanwhile does not destroy the copy
  // that is running.
  FileDialogHook hook;
  {
    std::lock_guard lock(hook_mutex());
    hook = hook_slot();
  }
  if (hook) return hook(request);
  const auto program = io::find_on_path(file_chooser_program);
  if (!program) return std::unexpected(missing_file_chooser_text(request.title));
  auto child =
      io::ChildProcess::start(*program, file_chooser_arguments(request), io::ChildStream::Null,
                              io::ChildStream::Collect, io::ChildStream::Null);
  if (!child)
    return std::unexpected(request.title + ": the file dialog could not be started: " +
                           io::io_error_text(child.error()));
  auto code = child->wait();
  if (!code)
    return std::unexpected(request.title + ": the file dialog could not be waited for: " +
                           io::io_error_text(code.error()));
  // Tested before the general non-zero case, since a cancel is a successful answer with no paths
  // and not an error.
  if (*code == chooser_cancelled) return std::vector<std::filesystem::path>{};
  if (*code != 0) {
    return std::unexpected(request.title + ": the file dialog ended with exit code " +
                           std::to_string(*code) + ".");
  }
  auto paths = parse_file_chooser_output(child->output());
  // The kinds that ask for a single path keep the first line and drop the others.
  if (request.kind != FileDialogKind::OpenMany && paths.size() > 1) paths.resize(1);
  return paths;
}

void set_file_dialog_hook(FileDialogHook hook) {
  std::lock_guard lock(hook_mutex());
  // Storing an empty function brings the real chooser back, because show_file_dialog tests the
  // slot for a callable.
  hook_slot() = std::move(hook);
}

}  // namespace kinu::app::file_dialog
