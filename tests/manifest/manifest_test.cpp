// build_manifest: identity, the window "main", development and packaging values, icon, page files.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <tuple>

#include "manifest/manifest.h"
#include "toolkit/operations.h"

namespace {

// A stand-in table, so the test sees whether build_manifest keeps the one it was given.
class NoPages final : public toolkit::PageFiles {
 public:
  std::optional<std::vector<std::uint8_t>> get(std::string_view) const override { return {}; }
  std::vector<Entry> list() const override { return {}; }
  std::vector<std::string> csp_hashes(std::string_view) const override { return {}; }
  void setup() const override {}
};

toolkit::Config build() {
  return manifest::build_manifest(std::make_unique<const NoPages>());
}

auto fields(const toolkit::WindowConfig& w) {
  return std::tie(w.label, w.url, w.title, w.width, w.height, w.center, w.resizable, w.visible,
                  w.focus, w.focusable, w.decorations, w.shadow, w.maximized, w.fullscreen,
                  w.transparent, w.always_on_top, w.skip_taskbar, w.content_protected,
                  w.maximizable, w.minimizable, w.closable, w.incognito, w.zoom_hotkeys,
                  w.browser_extensions, w.drag_drop, w.devtools, w.user_agent, w.proxy_url);
}

TEST(Manifest, Identity) {
  const toolkit::Config config = build();
  EXPECT_EQ(config.product_name, "Sparvel");
  EXPECT_EQ(config.version.major, 1u);
  EXPECT_EQ(config.version.minor, 0u);
  EXPECT_EQ(config.version.patch, 1u);
  EXPECT_EQ(config.version.pre_release, "");
  EXPECT_EQ(config.version.build, "");
  EXPECT_EQ(config.version.to_string(), "1.0.1");
  EXPECT_EQ(config.identifier, SPARVEL_APP_ID);
  EXPECT_EQ(config.package.product_name, "Sparvel");
  EXPECT_EQ(config.package.version, "1.0.1");
  EXPECT_EQ(config.package.authors, "");
  EXPECT_EQ(config.package.description, "");
  EXPECT_EQ(config.package.crate_name, "sparvel");
}

TEST(Manifest, OnlyWindowIsMainWithFiveFieldsChangedFromTheDefaults) {
  const toolkit::Config config = build();
  ASSERT_EQ(config.windows.size(), 1u);
  toolkit::WindowConfig expected;
  expected.title = "Sparvel";
  expected.width = 400;
  expected.height = 460;
  expected.center = true;
  expected.resizable = false;
  EXPECT_TRUE(fields(config.windows[0]) == fields(expected));
  EXPECT_EQ(config.windows[0].label, "main");
  EXPECT_EQ(config.windows[0].url, "index.html");
}

TEST(Manifest, DevelopmentAndPackagingValues) {
  const toolkit::Config config = build();
  ASSERT_TRUE(config.dev_url.has_value());
  EXPECT_EQ(config.dev_url->scheme, "http");
  EXPECT_EQ(config.dev_url->host, "localhost");
  EXPECT_EQ(config.dev_url->port, std::optional<std::uint16_t>(1420));
  EXPECT_EQ(config.dev_url->path, "/");
  // Relative to the manifest's source folder, it is where the page build wrote the page.
  std::filesystem::path dist =
      std::filesystem::path(SPARVEL_MANIFEST_SOURCE_DIR) / config.frontend_dist / "index.html";
  EXPECT_TRUE(std::filesystem::is_regular_file(dist)) << dist;
  EXPECT_EQ(config.icon_paths, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                         "icons/128x128@2x.png", "icons/icon.icns",
                                                         "icons/icon.ico"}));
  EXPECT_FALSE(config.licence.has_value());
  EXPECT_EQ(config.external_bins, std::vector<std::string>{"binaries/sparvel-hook"});
  EXPECT_FALSE(config.csp.has_value());
}

TEST(Manifest, KeepsThePageFilesItWasGiven) {
  auto pages = std::make_unique<const NoPages>();
  const toolkit::PageFiles* given = pages.get();
  const toolkit::Config config = manifest::build_manifest(std::move(pages));
  EXPECT_EQ(config.page_files.get(), given);
}

TEST(Manifest, CarriesTheToolkitsPermissionCatalogue) {
  const toolkit::Config config = build();
  EXPECT_FALSE(config.permission_catalogue.empty());
  EXPECT_EQ(config.permission_catalogue, toolkit::default_permission_catalogue());
}

// The default icon must be the pixels of icons/32x32.png; gdk-pixbuf decodes it independently of
// the build's decoder.
TEST(Manifest, DefaultWindowIconIsThePixelsOf32x32Png) {
  const toolkit::Config config = build();
  ASSERT_TRUE(config.default_window_icon.has_value());
  const toolkit::Icon& icon = *config.default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 4096u);

  GError* error = nullptr;
  std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> png(
      gdk_pixbuf_new_from_file(SPARVEL_ICONS_DIR "/32x32.png", &error), &g_object_unref);
  ASSERT_NE(png, nullptr) << (error ? error->message : "");
  ASSERT_EQ(gdk_pixbuf_get_n_channels(png.get()), 4);
  const int stride = gdk_pixbuf_get_rowstride(png.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(png.get());
  for (int row = 0; row < 32; ++row) {
    const std::span<const std::uint8_t> got = icon.rgba.subspan(row * 128, 128);
    const std::span<const guchar> want(pixels + row * stride, 128);
    EXPECT_TRUE(std::ranges::equal(got, want)) << "row " << row;
  }
}

}  // namespace
