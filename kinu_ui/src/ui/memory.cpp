/*
 * Saves text entries in the library's settings text and restores them from it. On saving,
 * settings_write asks the Memory for its lines, which are built under a shared lock with the texts
 * escaped; on loading, settings_open picks the Memory and settings_line feeds it one line at a
 * time. The locked Memory methods forward to an unlocked MemoryStore.
 */
#include "ui/memory.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <charconv>
#include <cstring>

#include "ui/state_file.hpp"

namespace kinu::ui {
namespace {

constexpr int id_hex_digits = 16;
constexpr const char* settings_section = "KinuMemory";
constexpr const char* settings_entry = "Data";

// Line breaks must go because the settings text is split into lines; doubling the backslash keeps
// the result reversible, so a backslash followed by n is not read back as a line feed.
std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<std::string> unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A lone backslash at the end rejects the whole text, as does an unknown escape below.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

// A null result for another entry name makes the library skip that entry's lines.
void* settings_open(ImGuiContext*, ImGuiSettingsHandler* handler, const char* name) {
  return std::strcmp(name, settings_entry) == 0 ? handler->UserData : nullptr;
}

void settings_line(ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* line) {
  static_cast<Memory*>(entry)->read_persisted_line(line);
}

void settings_write(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out) {
  const std::string lines = static_cast<Memory*>(handler->UserData)->persisted_lines();
  if (lines.empty()) return;
  out->appendf("[%s][%s]\n", handler->TypeName, settings_entry);
  out->append(lines.c_str());
  out->append("\n");
}

}  // namespace

std::optional<std::string> MemoryStore::persisted(Id id) const {
  auto it = persisted_.find(id);
  if (it == persisted_.end()) return std::nullopt;
  return it->second;
}

void MemoryStore::set_persisted(Id id, std::string text) {
  persisted_.insert_or_assign(id, std::move(text));
}

bool MemoryStore::remove_persisted(Id id) { return persisted_.erase(id) > 0; }

// Returns a copy, so the text stays valid once the lock is released.
std::optional<std::string> Memory::persisted(Id id) const {
  std::shared_lock lock(mutex_);
  return store_.persisted(id);
}

void Memory::set_persisted(Id id, std::string text) {
  std::unique_lock lock(mutex_);
  store_.set_persisted(id, std::move(text));
}

bool Memory::remove_persisted(Id id) {
  std::unique_lock lock(mutex_);
  return store_.remove_persisted(id);
}

std::string Memory::persisted_lines() const {
  std::shared_lock lock(mutex_);
  std::string out;
  for (const auto& [id, text] : store_.persisted_entries()) {
    char hex[id_hex_digits + 1];
    auto [end, ec] = std::to_chars(hex, hex + id_hex_digits, id.value, 16);
    const std::size_t len = static_cast<std::size_t>(end - hex);
    // Pads to the fixed width the reader relies on: id 42 gives "2a", so 14 zeros go first.
    out.append(id_hex_digits - len, '0');
    out.append(hex, len);
    out += '=';
    out += escape(text);
    out += '\n';
  }
  return out;
}

void Memory::read_persisted_line(std::string_view line) {
  if (line.size() < id_hex_digits + 1 || line[id_hex_digits] != '=') return;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(line.data(), line.data() + id_hex_digits, value, 16);
  // Parsing stops at the first non-hex character, so the end check rejects a partly valid id.
  if (ec != std::errc() || end != line.data() + id_hex_digits) return;
  auto text = unescape(line.substr(id_hex_digits + 1));
  if (!text) return;
  // Takes the exclusive lock itself, so the caller must not hold it; a repeated id replaces the
  // earlier text.
  set_persisted(Id{value}, std::move(*text));
}

void install_memory_settings(Memory& memory) {
  ImGuiSettingsHandler handler;
  handler.TypeName = settings_section;
  handler.ReadOpenFn = settings_open;
  handler.ReadLineFn = settings_line;
  handler.WriteAllFn = settings_write;
  // Only the address is kept, so the Memory must outlive the handler's use.
  handler.UserData = &memory;
  add_state_entry_kind(handler);
}

}  // namespace kinu::ui
