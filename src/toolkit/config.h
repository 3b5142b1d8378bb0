// What an application tells the toolkit about itself; the manifest fills it, the toolkit reads it.
// Defaults here are the toolkit's own defaults.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release, build;
  std::string to_string() const;
};
std::optional<SemVer> parse_semver(std::string_view text);

struct Url {
  std::string scheme, host, path;
  std::optional<std::uint16_t> port;
  std::string to_string() const;
};
std::optional<Url> parse_url(std::string_view text);  // absolute URLs only

// A window-name pattern: "*" matches any run of characters, "?" one; everything else literally.
struct WindowPattern {
  std::string glob;
  bool matches(std::string_view window_name) const;
};
std::optional<WindowPattern> parse_window_pattern(std::string_view text);

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";  // an application path, served from the local origin
  std::string title = "Toolkit App";
  double width = 800, height = 600;  // logical pixels
  bool center = false;
  bool resizable = true;
  bool visible = true, focus = true, focusable = true;
  bool decorations = true, shadow = true;
  bool maximized = false, fullscreen = false, transparent = false, always_on_top = false;
  bool skip_taskbar = false, content_protected = false;
  bool maximizable = true, minimizable = true, closable = true;
  bool incognito = false, zoom_hotkeys = false, browser_extensions = false;
  bool drag_drop = true;
  std::optional<bool> devtools;  // unset: the toolkit's build-dependent default
  std::optional<std::string> user_agent, proxy_url;
};

// RGBA pixels, rows top to bottom; data refers to constant data of the program.
struct Icon {
  std::uint32_t width = 0, height = 0;
  std::span<const std::uint8_t> rgba;
};

// The page files the local origin serves. Implemented by the program's embedded table.
class PageFiles {
 public:
  struct Entry {
    std::string_view key;                  // "/index.html", "/assets/..."
    std::span<const std::uint8_t> stored;  // as stored (compressed)
  };
  virtual ~PageFiles() = default;
  virtual std::optional<std::vector<std::uint8_t>> get(std::string_view key) const = 0;
  virtual std::vector<Entry> list() const = 0;
  virtual std::vector<std::string> csp_hashes(std::string_view html_key) const = 0;
  virtual void setup() const = 0;
};

// One toolkit operation the page may call: from the local origin, in a window the pattern matches.
struct Grant {
  bool local_origin_only = true;
  WindowPattern windows;
};

struct PackageInfo {
  std::string product_name, version, authors, description, crate_name;
};

struct Config {
  std::string product_name;
  SemVer version;
  std::string identifier;
  PackageInfo package;
  std::vector<WindowConfig> windows;
  std::optional<Url> dev_url;
  std::string frontend_dist;
  std::vector<std::string> icon_paths;
  std::optional<std::string> licence;
  std::vector<std::string> external_bins;
  std::optional<std::string> csp;  // unset: no content security policy
  std::optional<Icon> default_window_icon;
  std::unique_ptr<const PageFiles> page_files;
  std::map<std::string, std::vector<std::string>> permission_catalogue;
  std::map<std::string, Grant> grants;  // keyed by operation name, e.g. "window.center"
};

}  // namespace toolkit
