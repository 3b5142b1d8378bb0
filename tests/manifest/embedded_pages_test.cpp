// The page table embedded from the page's real build output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "manifest/embedded_pages.h"
#include "toolkit/page_paths.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
const std::filesystem::path kPageDist = SPARVEL_PAGE_DIST;

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the local origin serves for a request path: the first candidate key the table holds.
std::optional<Bytes> serve(const toolkit::PageFiles& pages, std::string_view request_path) {
  for (const std::string& key : toolkit::candidate_keys(request_path)) {
    if (auto bytes = pages.get(key)) return bytes;
  }
  return std::nullopt;
}

TEST(EmbeddedPages, HoldExactlyThePageBuildOutputByteForByte) {
  const auto pages = manifest::embedded_page_files();
  std::size_t on_disk = 0, plain = 0, stored = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kPageDist)) {
    if (!entry.is_regular_file()) continue;
    ++on_disk;
    const std::string key = "/" + entry.path().lexically_relative(kPageDist).generic_string();
    const auto answer = pages->get(key);
    ASSERT_TRUE(answer.has_value()) << key;
    EXPECT_EQ(*answer, read_file(entry.path())) << key;
  }
  for (const auto& entry : pages->list()) {
    plain += pages->get(entry.key).value_or(Bytes{}).size();
    stored += entry.stored.size();
  }
  EXPECT_EQ(pages->list().size(), on_disk);
  ASSERT_GT(plain, 0u);
  const std::string ratio = std::to_string(stored) + " stored for " + std::to_string(plain);
  RecordProperty("compression", ratio);
  std::printf("page files: %s bytes\n", ratio.c_str());
}

TEST(EmbeddedPages, RequestPathsFallBackToTheDocument) {
  const auto pages = manifest::embedded_page_files();
  const Bytes index = read_file(kPageDist / "index.html");
  ASSERT_FALSE(index.empty());
  for (const std::string_view path :
       {"/", "", "/index.html", "index.html", "/assets/", "/nothing/here", "/INDEX.HTML"}) {
    EXPECT_EQ(serve(*pages, path), index) << path;
  }
}

TEST(EmbeddedPages, ScriptStyleAndPictureAreServedUnderTheirBuiltNames) {
  const auto pages = manifest::embedded_page_files();
  std::size_t scripts = 0;
  for (const auto& entry : pages->list()) {
    const std::string key(entry.key);
    EXPECT_EQ(serve(*pages, key), read_file(kPageDist / key.substr(1))) << key;
    if (key.ends_with(".js")) ++scripts;
  }
  EXPECT_GE(scripts, 1u);
  EXPECT_EQ(pages->csp_hashes("/index.html").size(), scripts);
  for (const std::string& source : pages->csp_hashes("/index.html")) {
    EXPECT_EQ(source.size(), 53u) << source;
    EXPECT_TRUE(source.starts_with("'sha256-") && source.ends_with("='")) << source;
  }
}

// The about picture must be the very file the icon group's 256 px image is made from.
TEST(EmbeddedPages, AboutPictureIsTheApplicationIcon) {
  const auto pages = manifest::embedded_page_files();
  const Bytes icon = read_file(SPARVEL_ICONS_DIR "/128x128@2x.png");
  bool found = false;
  for (const auto& entry : pages->list()) {
    if (entry.key.starts_with("/assets/128x128@2x") && entry.key.ends_with(".png")) {
      found = true;
      EXPECT_EQ(pages->get(entry.key), icon) << entry.key;
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
