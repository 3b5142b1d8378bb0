#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bridge/agent_path.h"

namespace {

using bridge::PathStyle;
using bridge::sibling_path;

struct PathCase {
  const char* name;
  PathStyle style;
  std::u16string exe;
  std::optional<std::u16string> agent;
};

void PrintTo(const PathCase& c, std::ostream* out) {
  *out << c.name;
}

class AgentPath : public testing::TestWithParam<PathCase> {};

TEST_P(AgentPath, LiesBesideTheExecutable) {
  const PathCase& c = GetParam();
  std::u16string file = c.style == PathStyle::windows ? u"sparvel-hook.exe" : u"sparvel-hook";
  EXPECT_EQ(sibling_path<char16_t>(c.exe, file, c.style), c.agent);
}

const PathCase kCases[] = {
    {"windows_folder", PathStyle::windows, u"C:\\Program Files\\Sparvel\\sparvel.exe",
     u"C:\\Program Files\\Sparvel\\sparvel-hook.exe"},
    {"windows_drive_root", PathStyle::windows, u"C:\\sparvel.exe", u"C:\\sparvel-hook.exe"},
    {"windows_forward_slash_root", PathStyle::windows, u"D:/sparvel.exe", u"D:/sparvel-hook.exe"},
    {"windows_forward_slashes", PathStyle::windows, u"C:/apps/sparvel.exe",
     u"C:/apps\\sparvel-hook.exe"},
    {"windows_mixed_last_slash", PathStyle::windows, u"C:\\apps/sparvel.exe",
     u"C:\\apps\\sparvel-hook.exe"},
    {"windows_unc_share", PathStyle::windows, u"\\\\server\\share\\sparvel.exe",
     u"\\\\server\\share\\sparvel-hook.exe"},
    {"windows_verbatim_drive_root", PathStyle::windows, u"\\\\?\\C:\\sparvel.exe",
     u"\\\\?\\C:\\sparvel-hook.exe"},
    {"windows_non_ascii_folder", PathStyle::windows, u"C:\\Spärvel \u6E05\\sparvel.exe",
     u"C:\\Spärvel \u6E05\\sparvel-hook.exe"},
    {"windows_slash_is_no_separator_on_posix", PathStyle::posix, u"C:\\apps\\sparvel.exe",
     std::nullopt},
    {"windows_no_folder", PathStyle::windows, u"sparvel.exe", std::nullopt},
    {"windows_drive_relative", PathStyle::windows, u"C:sparvel.exe", std::nullopt},
    {"windows_drive_root_only", PathStyle::windows, u"C:\\", std::nullopt},
    {"windows_empty", PathStyle::windows, u"", std::nullopt},
    {"posix_folder", PathStyle::posix, u"/opt/sparvel/sparvel", u"/opt/sparvel/sparvel-hook"},
    {"posix_root", PathStyle::posix, u"/sparvel", u"/sparvel-hook"},
    {"posix_doubled_separator", PathStyle::posix, u"/opt//sparvel", u"/opt/sparvel-hook"},
    {"posix_relative", PathStyle::posix, u"bin/sparvel", u"bin/sparvel-hook"},
    {"posix_backslash_is_a_letter", PathStyle::posix, u"/opt/a\\sparvel", u"/opt/sparvel-hook"},
    {"posix_no_folder", PathStyle::posix, u"sparvel", std::nullopt},
    {"posix_root_only", PathStyle::posix, u"/", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, AgentPath, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
