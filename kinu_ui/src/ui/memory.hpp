// Interface memory: values kept between frames under (id, value type), and the
// persisted text entries saved in the window-state file.
//
// An entry is addressed by its id and the type of its value: the same id with a
// value of another type is another entry, and reads as absent for the first type.
// Temporary entries live in memory only. Reads take the store's lock for reading,
// writes for writing; several steps under one lock go through `read` and `write`.
#pragma once

#include <any>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "ui/id.hpp"

namespace kinu::ui {

// The unlocked store; reached through `Memory`.
class MemoryStore {
 public:
  template <class T>
  const T* find(Id id) const {
    auto it = entries_.find(Key{id, typeid(T)});
    return it == entries_.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  template <class T>
  std::optional<T> get(Id id) const {
    if (const T* v = find<T>(id)) return *v;
    return std::nullopt;
  }
  template <class T>
  void insert(Id id, T value) {
    entries_.insert_or_assign(Key{id, typeid(T)}, std::any(std::move(value)));
  }
  // The entry's value, created from `fallback` when absent.
  template <class T>
  T& get_or_insert(Id id, T fallback) {
    auto [it, inserted] = entries_.try_emplace(Key{id, typeid(T)});
    if (inserted) it->second = std::move(fallback);
    return *std::any_cast<T>(&it->second);
  }
  // Reads and removes.
  template <class T>
  std::optional<T> take(Id id) {
    auto it = entries_.find(Key{id, typeid(T)});
    if (it == entries_.end()) return std::nullopt;
    std::optional<T> value(std::move(*std::any_cast<T>(&it->second)));
    entries_.erase(it);
    return value;
  }
  template <class T>
  bool remove(Id id) {
    return entries_.erase(Key{id, typeid(T)}) > 0;
  }
  std::size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }

  std::optional<std::string> persisted(Id id) const;
  void set_persisted(Id id, std::string text);
  bool remove_persisted(Id id);
  const std::map<Id, std::string>& persisted_entries() const { return persisted_; }

 private:
  struct Key {
    Id id;
    std::type_index type;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept {
      return std::hash<Id>()(k.id) ^ (k.type.hash_code() * 0x9e3779b97f4a7c15ull);
    }
  };
  std::unordered_map<Key, std::any, KeyHash> entries_;
  std::map<Id, std::string>
      persisted_;  // ordered, so the state file is written the same way each time
};

class Memory {
 public:
  template <class T>
  std::optional<T> get(Id id) const {
    std::shared_lock lock(mutex_);
    return store_.get<T>(id);
  }
  template <class T>
  void insert(Id id, T value) {
    std::unique_lock lock(mutex_);
    store_.insert(id, std::move(value));
  }
  template <class T>
  T get_or_insert(Id id, T fallback) {
    std::unique_lock lock(mutex_);
    return store_.get_or_insert(id, std::move(fallback));
  }
  template <class T>
  std::optional<T> take(Id id) {
    std::unique_lock lock(mutex_);
    return store_.take<T>(id);
  }
  template <class T>
  bool remove(Id id) {
    std::unique_lock lock(mutex_);
    return store_.remove<T>(id);
  }

  // Several reads or writes under one lock.
  template <class F>
  decltype(auto) read(F&& f) const {
    std::shared_lock lock(mutex_);
    return f(static_cast<const MemoryStore&>(store_));
  }
  template <class F>
  decltype(auto) write(F&& f) {
    std::unique_lock lock(mutex_);
    return f(store_);
  }

  std::optional<std::string> persisted(Id id) const;
  void set_persisted(Id id, std::string text);
  bool remove_persisted(Id id);

  // The persisted entries as lines "<16 hex digits>=<escaped text>", one per entry,
  // each ending with a line feed; and the reading of one such line (others are ignored).
  std::string persisted_lines() const;
  void read_persisted_line(std::string_view line);

 private:
  mutable std::shared_mutex mutex_;
  MemoryStore store_;
};

// Makes the persisted entries one section of the library's settings text, the
// window-state file: read by the library's settings loading, written with its
// settings. Call once after the library's context exists, before the state loads.
void install_memory_settings(Memory& memory);

}  // namespace kinu::ui
