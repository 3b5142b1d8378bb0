#include "manifest/manifest.h"

#include <string>
#include <utility>

#include "common/fatal.h"
#include "manifest/default_icon.h"
#include "manifest/grants.h"
#include "toolkit/operations.h"

namespace manifest {
namespace {

constexpr const char* kProductName = "Sparvel";
constexpr const char* kVersion = SPARVEL_VERSION;
constexpr const char* kIdentifier = SPARVEL_APP_ID;
constexpr const char* kDevUrl = "http://localhost:1420/";

toolkit::SemVer parse_version_literal() {
  std::optional<toolkit::SemVer> version = toolkit::parse_semver(kVersion);
  if (!version) common::fatal(std::string("invalid version \"") + kVersion + "\" in the manifest");
  return std::move(*version);
}

toolkit::WindowConfig main_window() {
  toolkit::WindowConfig window;  // everything not set here keeps the toolkit's default
  window.label = "main";
  window.title = kProductName;
  window.width = 400;
  window.height = 460;
  window.center = true;
  window.resizable = false;
  return window;
}

void set_development_values(toolkit::Config& config) {
  config.dev_url = toolkit::parse_url(kDevUrl);
  if (!config.dev_url) {
    common::fatal(std::string("invalid development-server address \"") + kDevUrl + "\"");
  }
  config.frontend_dist = SPARVEL_FRONTEND_DIST;
}

void set_packaging_values(toolkit::Config& config) {
  config.icon_paths = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                       "icons/icon.icns", "icons/icon.ico"};
  config.licence = std::nullopt;
  config.external_bins = {"binaries/sparvel-hook"};
}

}  // namespace

toolkit::Config build_manifest(std::unique_ptr<const toolkit::PageFiles> page_files) {
  toolkit::Config config;
  config.product_name = kProductName;
  config.version = parse_version_literal();
  config.identifier = kIdentifier;
  config.windows = {main_window()};
  set_development_values(config);
  set_packaging_values(config);
  config.page_files = std::move(page_files);
  config.package = {kProductName, parse_version_literal().to_string(), "", "", "sparvel"};
  config.permission_catalogue = toolkit::default_permission_catalogue();
  config.grants = build_grants();
  config.csp = std::nullopt;
  config.default_window_icon =
      toolkit::Icon{kDefaultIconSize, kDefaultIconSize, default_icon_rgba()};
  return config;
}

}  // namespace manifest
