// The event listeners one page has registered: listener id -> event name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

class ListenerRegistry {
 public:
  void add(std::uint64_t id, std::string event) { listeners_[id] = std::move(event); }
  void remove(std::uint64_t id) { listeners_.erase(id); }
  void clear() { listeners_.clear(); }

  std::vector<std::uint64_t> ids_for(std::string_view event) const {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, name] : listeners_) {
      if (name == event) ids.push_back(id);
    }
    return ids;
  }

 private:
  std::map<std::uint64_t, std::string> listeners_;
};

}  // namespace toolkit
