// Native file dialogs: the desktop's file chooser run as a child program with a fixed argument
// list, its answer read from its output; tests answer in its place through a hook.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinu::app::file_dialog {

enum class FileDialogKind : std::uint8_t { OpenOne, OpenMany, Save };

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::OpenOne;
  std::string title;
  std::optional<FileFilter> filter;
  std::string suggested_name;  // Save only: the file name offered, made safe by the caller
};

// The chosen paths in the order given; empty when the user cancelled. The error is a sentence
// saying why no dialog could be shown.
using FileDialogAnswer = std::expected<std::vector<std::filesystem::path>, std::string>;

// The chooser program looked up on the search path.
inline constexpr std::string_view file_chooser_program = "zenity";

// The chooser's arguments: every option one element of its own, so that no name can turn into
// another option; never passed through a shell.
std::vector<std::string> file_chooser_arguments(const FileDialogRequest& request);
// The chooser's output: one path per line, a carriage return before the line feed dropped,
// empty lines left out.
std::vector<std::filesystem::path> parse_file_chooser_output(std::string_view output);
// "{title}: no file dialog can be shown because the program 'zenity' was not found. Install it
// (the Debian package zenity) to choose files."
std::string missing_file_chooser_text(std::string_view title);

// Shows the dialog and waits for it. Exit code 0 gives the paths printed, 1 is a cancel; any
// other ending is reported as the error.
FileDialogAnswer show_file_dialog(const FileDialogRequest& request);

// While set, show_file_dialog asks this instead of starting the chooser.
using FileDialogHook = std::function<FileDialogAnswer(const FileDialogRequest&)>;
void set_file_dialog_hook(FileDialogHook hook);

}  // namespace kinu::app::file_dialog
