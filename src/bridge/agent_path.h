// Where the agent's executable lies: beside the main program's own executable. Kept free of any
// platform call so both path styles can be checked on every build.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bridge {

enum class PathStyle { posix, windows };

namespace detail {

template <class Char>
bool is_separator(Char c, PathStyle style) {
  return c == Char('/') || (style == PathStyle::windows && c == Char('\\'));
}

// True for a root that has no file name in it: "/" or "\", and on Windows "C:" with or
// without its separator.
template <class Char>
bool is_root(std::basic_string_view<Char> path, PathStyle style) {
  while (!path.empty() && is_separator(path.back(), style)) path.remove_suffix(1);
  return path.empty() || (style == PathStyle::windows && path.back() == Char(':'));
}

}  // namespace detail

// The path of file_name in the directory of exe_path: exe_path without its last component, then
// one separator unless the directory already ends with one, then file_name. nullopt when
// exe_path has no parent directory (no separator, or nothing but a root).
template <class Char>
std::optional<std::basic_string<Char>> sibling_path(std::basic_string_view<Char> exe_path,
                                                    std::basic_string_view<Char> file_name,
                                                    PathStyle style) {
  std::basic_string_view<Char> path = exe_path;
  while (path.size() > 1 && detail::is_separator(path.back(), style)) path.remove_suffix(1);
  if (detail::is_root(path, style)) return std::nullopt;
  std::size_t cut = path.size();
  while (cut > 0 && !detail::is_separator(path[cut - 1], style)) --cut;
  if (cut == 0) return std::nullopt;
  std::basic_string_view<Char> dir = path.substr(0, cut - 1);
  if (detail::is_root(dir, style)) dir = path.substr(0, cut);

  std::basic_string<Char> joined(dir);
  if (!detail::is_separator(joined.back(), style)) {
    joined.push_back(style == PathStyle::windows ? Char('\\') : Char('/'));
  }
  joined.append(file_name);
  return joined;
}

}  // namespace bridge
