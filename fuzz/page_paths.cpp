// The local origin's path resolution: any request path, raw and percent-decoded, against a small
// table of page files. It must only ever answer a key the table holds, the first of the
// candidates that it holds, with one of the known content types.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "toolkit/config.h"
#include "toolkit/page_paths.h"

namespace {

class TableFiles : public toolkit::PageFiles {
 public:
  TableFiles() {
    add("/index.html", "<!doctype html>");
    add("/assets/app.js", "export {}");
    add("/assets/style.css", "body{}");
    add("/icon.png", std::string("\x89PNG\r\n\x1A\n", 8));
    add("/guide/index.html", "<p>guide</p>");
    add("/about.html", "<p>about</p>");
    add("/logo", "<svg/>");
  }
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
    auto found = files_.find(std::string(key));
    if (found == files_.end()) return std::nullopt;
    return found->second;
  }
  std::vector<Entry> list() const override { return {}; }
  std::vector<std::string> csp_hashes(std::string_view) const override { return {}; }
  void setup() const override {}
  bool holds(const std::string& key) const { return files_.contains(key); }

 private:
  void add(const std::string& key, const std::string& bytes) {
    files_[key] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }
  std::map<std::string, std::vector<std::uint8_t>> files_;
};

const std::set<std::string> kTypes = {"text/html",
                                      "text/javascript",
                                      "text/css",
                                      "image/png",
                                      "image/jpeg",
                                      "image/gif",
                                      "image/x-icon",
                                      "font/woff",
                                      "font/woff2",
                                      "application/wasm",
                                      "image/webp",
                                      "image/svg+xml",
                                      "application/octet-stream"};

void check_path(const TableFiles& files, std::string_view path) {
  const std::vector<std::string> candidates = toolkit::candidate_keys(path);
  FUZZ_CHECK(candidates.size() == 4);
  for (const std::string& key : candidates) FUZZ_CHECK(key.starts_with('/'));
  FUZZ_CHECK(candidates.back() == "/index.html");

  const std::optional<toolkit::ServedFile> served = toolkit::resolve_page_file(files, path);
  // "/index.html" is in the table and always the last candidate: something is always served.
  FUZZ_CHECK(served.has_value());
  FUZZ_CHECK(files.holds(served->key));
  for (const std::string& key : candidates) {
    if (key == served->key) break;
    FUZZ_CHECK(!files.holds(key));
  }
  FUZZ_CHECK(served->bytes == *files.get(served->key));
  FUZZ_CHECK(kTypes.contains(served->content_type));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TableFiles files;
  std::string_view path(reinterpret_cast<const char*>(data), size);
  check_path(files, path);

  const std::string decoded = toolkit::percent_decode(path);
  FUZZ_CHECK(decoded.size() <= path.size());
  if (path.find('%') == std::string_view::npos) FUZZ_CHECK(decoded == path);
  check_path(files, decoded);

  const std::span<const std::uint8_t> bytes(data, size);
  FUZZ_CHECK(kTypes.contains(toolkit::content_type_for(path, bytes)));
  return 0;
}
