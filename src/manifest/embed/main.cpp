// sparvel-embed: turns build inputs into C++ constant data for the main program.
//   sparvel-embed pages <page output dir> <out.cpp> [function]   the page-file table
//   sparvel-embed icon <32x32 png> <out.cpp> [function]          the default window icon
// The page table is rewritten only when its inputs changed, so an unchanged page rebuilds nothing;
// the icon, a build rule with file dependencies, is always written.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "cpp_writer.h"
#include "generate.h"
#include "manifest/default_icon.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "sparvel-embed: %s\n", message.c_str());
  return 1;
}

// Digest over everything the output depends on: the mode, the function name and each file.
std::string input_digest(std::string_view mode, std::string_view function,
                         const std::vector<embed::PageFile>& files) {
  std::vector<std::uint8_t> all(mode.begin(), mode.end());
  all.push_back(0);
  all.insert(all.end(), function.begin(), function.end());
  for (const embed::PageFile& file : files) {
    all.push_back(0);
    all.insert(all.end(), file.key.begin(), file.key.end());
    const std::string size = ":" + std::to_string(file.plain.size()) + ":";
    all.insert(all.end(), size.begin(), size.end());
    all.insert(all.end(), file.plain.begin(), file.plain.end());
  }
  return embed::sha256_hex(all);
}

// Same inputs, and written by this very build of the tool (a newer tool may write other code).
bool up_to_date(const std::filesystem::path& out, const std::string& digest) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(out, error);
  if (error) return false;
  const auto tool = std::filesystem::last_write_time("/proc/self/exe", error);
  if (error || written < tool) return false;
  return embed::recorded_digest(out) == digest;
}

int embed_pages(const std::filesystem::path& dir, const std::filesystem::path& out,
                std::string_view function) {
  std::optional<std::vector<embed::PageFile>> files = embed::read_page_files(dir);
  if (!files) return fail("cannot read the page output directory " + dir.string());
  if (files->empty()) return fail("the page output directory " + dir.string() + " is empty");
  const std::string digest = input_digest("pages", function, *files);
  if (up_to_date(out, digest)) return 0;
  const auto made = embed::page_table_source(*files, function);
  if (const auto* failed = std::get_if<embed::UncompressedFile>(&made)) {
    // An empty stream in its place would build and then serve nothing for that path.
    return fail("Brotli compression failed for " + (dir / failed->key.substr(1)).string() +
                "; no page table written");
  }
  const auto& source = std::get<embed::PageTableSource>(made);
  if (!embed::write_file(out, embed::input_line(digest) + source.text)) {
    return fail("cannot write " + out.string());
  }
  std::printf("sparvel-embed: %zu page files, %zu bytes stored for %zu (%.1f %%)\n", files->size(),
              source.stored_bytes, source.plain_bytes,
              100.0 * static_cast<double>(source.stored_bytes) /
                  static_cast<double>(source.plain_bytes == 0 ? 1 : source.plain_bytes));
  return 0;
}

int embed_icon(const std::filesystem::path& png, const std::filesystem::path& out,
               std::string_view function) {
  std::optional<embed::Pixels> pixels = embed::read_png_rgba(png);
  if (!pixels) return fail("cannot decode " + png.string());
  if (pixels->width != manifest::kDefaultIconSize || pixels->height != manifest::kDefaultIconSize) {
    return fail(png.string() + " is not 32 x 32 pixels");
  }
  const std::string digest =
      input_digest("icon", function, {{png.filename().string(), pixels->rgba}});
  if (!embed::write_file(out, embed::input_line(digest) + embed::icon_source(*pixels, function))) {
    return fail("cannot write " + out.string());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() < 3 || args.size() > 4) {
    return fail("usage: sparvel-embed pages|icon <input> <out.cpp> [function]");
  }
  const std::string_view mode = args[0];
  const bool pages = mode == "pages";
  const std::string_view function =
      args.size() == 4 ? args[3] : (pages ? "embedded_page_table" : "default_icon_rgba");
  if (!embed::is_identifier(function)) return fail("not a function name: " + std::string(function));
  if (pages) return embed_pages(args[1], args[2], function);
  if (mode == "icon") return embed_icon(args[1], args[2], function);
  return fail("unknown mode " + std::string(mode));
}
