#include "toolkit/page_paths.h"

#include <gtest/gtest.h>

#include <map>

namespace toolkit {
namespace {

TEST(ToolkitCandidateKeys, FollowTheLocalOriginPathRules) {
  struct Case {
    std::string path;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"/", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      {"", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      {"/assets/", {"/assets", "/assets.html", "/assets/index.html", "/index.html"}},
      {"/about", {"/about", "/about.html", "/about/index.html", "/index.html"}},
      {"index.html", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      {"//a/b.js", {"/a/b.js", "/a/b.js.html", "/a/b.js/index.html", "/index.html"}},
  };
  for (const auto& c : cases) EXPECT_EQ(candidate_keys(c.path), c.keys) << c.path;
}

TEST(ToolkitPercentDecode, DecodesEscapesAndKeepsMalformedInput) {
  EXPECT_EQ(percent_decode("/a%20b.css"), "/a b.css");
  EXPECT_EQ(percent_decode("/%E2%9C%93"), "/\xE2\x9C\x93");
  EXPECT_EQ(percent_decode("/bad%2"), "/bad%2");
  EXPECT_EQ(percent_decode("/bad%zz"), "/bad%zz");
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(ToolkitContentType, ByExtensionElseByContent) {
  struct Case {
    std::string key;
    std::string content;
    std::string type;
  };
  const Case cases[] = {
      {"/index.html", "\x89PNG\r\n\x1A\n", "text/html"},  // the extension wins over the content
      {"/assets/index-DGnKJ0Sf.js", "export {}", "text/javascript"},
      {"/assets/index.css", "body{}", "text/css"},
      {"/assets/128x128@2x-DNDWLqFD.png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR", "image/png"},
      {"/picture", "\x89PNG\r\n\x1A\n", "image/png"},
      {"/photo.jpg", "\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"/anim.gif", "GIF89a", "image/gif"},
      {"/logo.svg", "  <svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
      {"/font.woff2", "wOF2....", "font/woff2"},
      {"/INDEX.HTML", "hello", "application/octet-stream"},
      {"/data.bin", "", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(content_type_for(c.key, bytes_of(c.content)), c.type) << c.key;
  }
}

class TablePages : public PageFiles {
 public:
  explicit TablePages(std::map<std::string, std::string> files) : files_(std::move(files)) {}
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
    auto found = files_.find(std::string(key));
    if (found == files_.end()) return std::nullopt;
    return bytes_of(found->second);
  }
  std::vector<Entry> list() const override { return {}; }
  std::vector<std::string> csp_hashes(std::string_view) const override { return {}; }
  void setup() const override {}

 private:
  std::map<std::string, std::string> files_;
};

TEST(ToolkitResolvePageFile, ServesTheFirstKeyThatExists) {
  TablePages pages({{"/index.html", "<doc>"},
                    {"/assets/app.js", "js"},
                    {"/guide.html", "<guide>"},
                    {"/docs/index.html", "<docs>"}});
  struct Case {
    std::string path, key, type;
  };
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"/assets/app.js", "/assets/app.js", "text/javascript"},
      {"/guide", "/guide.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"/assets/", "/index.html", "text/html"},
      {"/missing.png", "/index.html", "text/html"},
      {"/Assets/App.js", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    auto served = resolve_page_file(pages, c.path);
    ASSERT_TRUE(served) << c.path;
    EXPECT_EQ(served->key, c.key) << c.path;
    EXPECT_EQ(served->content_type, c.type) << c.path;
  }
  EXPECT_EQ(resolve_page_file(pages, "/assets/app.js")->bytes, bytes_of("js"));
}

TEST(ToolkitResolvePageFile, AnswersNothingWithoutAnIndexToFallBackOn) {
  TablePages pages(std::map<std::string, std::string>{{"/app.js", "js"}});
  EXPECT_FALSE(resolve_page_file(pages, "/other"));
  EXPECT_TRUE(resolve_page_file(pages, "/app.js"));
}

}  // namespace
}  // namespace toolkit
