// The agent's folder on the stand-in desktop and the files in it, as someone else may have left
// them: no planted file makes the agent write through it, hang, or refuse every later lock, and a
// folder that is not the user's own is refused with its reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "desk_views.h"

namespace {

using namespace harness;
using nlohmann::json;
namespace fs = std::filesystem;

json journalled(const json& state) {
  return {{"power", state["power"]}, {"beep", state["beep"]}, {"audio", state["audio"]}};
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder outside the desktop's with a file of the agent's user in it, which a planted link
// points at, and the name of one that must never come to exist.
class Outside {
 public:
  Outside() {
    std::string pattern = (fs::temp_directory_path() / "sparvel-victim-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    dir_ = pattern;
    std::ofstream(victim()) << kVictimText;
  }
  ~Outside() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  Outside(const Outside&) = delete;
  Outside& operator=(const Outside&) = delete;

  fs::path victim() const { return dir_ / "victim"; }
  fs::path never_created() const { return dir_ / "never-created"; }

  void expect_untouched() const {
    EXPECT_EQ(read_text(victim()), kVictimText);
    EXPECT_FALSE(fs::exists(fs::symlink_status(never_created())));
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"victim"});
  }

  static constexpr const char* kVictimText = "the user's own file\n";

 private:
  fs::path dir_;
};

void make_fifo(const fs::path& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
}

// A bound socket left at path; it outlives the descriptor, as a dead program's would.
void make_socket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.native().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  ::close(fd);
}

struct Place {
  const SimDesk& desk;
  const Outside& outside;
  fs::path file(const char* name) const { return fs::path(desk.dir()) / name; }
};

constexpr const char* kJournal = "settings-journal.json";
constexpr const char* kTemporary = "settings-journal.json.tmp";
constexpr const char* kHoldFile = "settings-journal.lock";
const std::string kNotRegular = "not a regular file";

// Something planted in the folder before a start, and what that start says about it on standard
// error (empty: nothing).
struct PlantCase {
  const char* name;
  std::function<void(const Place&)> plant;
  std::string reported;
};

void PrintTo(const PlantCase& c, std::ostream* out) {
  *out << c.name;
}

class PlantedFile : public testing::TestWithParam<PlantCase> {};

// The first start after the planting locks and unlocks, and so does the next one, with every
// setting back each time; nothing outside the folder changes. A start that hangs fails at the
// harness's patience.
TEST_P(PlantedFile, NeitherWritesThroughNorHangsNorStopsALaterLock) {
  const PlantCase& c = GetParam();
  SimDesk desk;
  const Outside outside;
  const json before = journalled(desk.show());
  c.plant(Place{desk, outside});
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "the first start" : "the next start");
    Agent agent(desk);
    agent.write(kStop);
    EXPECT_EQ(agent.read_to_end(), (std::vector<std::string>{kReady, kBye}));
    EXPECT_EQ(agent.wait_exit(), 0);
    const std::string error = agent.error_output();
    if (first && !c.reported.empty()) {
      EXPECT_NE(error.find(c.reported), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
    }
    EXPECT_EQ(journalled(desk.show()), before);
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(desk.dir()) / kJournal)));
    outside.expect_untouched();
  }
}

std::string aside_report(const char* problem) {
  return std::string("cannot be used (") + problem + "); moved aside to ";
}

INSTANTIATE_TEST_SUITE_P(
    Plants, PlantedFile,
    testing::Values(
        PlantCase{
            "temporary_linked_to_a_users_file",
            [](const Place& at) { fs::create_symlink(at.outside.victim(), at.file(kTemporary)); },
            ""},
        PlantCase{"temporary_linked_nowhere",
                  [](const Place& at) {
                    fs::create_symlink(at.outside.never_created(), at.file(kTemporary));
                  },
                  ""},
        PlantCase{"temporary_a_fifo", [](const Place& at) { make_fifo(at.file(kTemporary)); }, ""},
        PlantCase{"hold_file_linked_nowhere",
                  [](const Place& at) {
                    fs::create_symlink(at.outside.never_created(), at.file(kHoldFile));
                  },
                  ""},
        PlantCase{
            "hold_file_linked_to_a_users_file",
            [](const Place& at) { fs::create_symlink(at.outside.victim(), at.file(kHoldFile)); },
            ""},
        PlantCase{"hold_file_a_socket", [](const Place& at) { make_socket(at.file(kHoldFile)); },
                  ""},
        PlantCase{"hold_file_a_fifo", [](const Place& at) { make_fifo(at.file(kHoldFile)); }, ""},
        PlantCase{"hold_file_a_directory",
                  [](const Place& at) { fs::create_directory(at.file(kHoldFile)); }, ""},
        PlantCase{
            "journal_linked_to_a_users_file",
            [](const Place& at) { fs::create_symlink(at.outside.victim(), at.file(kJournal)); },
            aside_report("not a regular file")},
        PlantCase{"journal_linked_nowhere",
                  [](const Place& at) {
                    fs::create_symlink(at.outside.never_created(), at.file(kJournal));
                  },
                  aside_report("not a regular file")},
        PlantCase{"journal_linked_to_a_device",
                  [](const Place& at) { fs::create_symlink("/dev/zero", at.file(kJournal)); },
                  aside_report("not a regular file")},
        PlantCase{"journal_a_fifo", [](const Place& at) { make_fifo(at.file(kJournal)); },
                  aside_report("not a regular file")},
        PlantCase{"journal_a_socket", [](const Place& at) { make_socket(at.file(kJournal)); },
                  aside_report("not a regular file")},
        PlantCase{"journal_a_directory",
                  [](const Place& at) {
                    fs::create_directory(at.file(kJournal));
                    std::ofstream(at.file(kJournal) / "inside") << "kept";
                  },
                  aside_report("not a regular file")},
        // The numbering goes on past a name at its limit instead of failing to move the next one.
        PlantCase{"aside_name_at_the_numbering_limit",
                  [](const Place& at) {
                    std::ofstream(at.file("settings-journal.unusable.4294967295.json")) << "old";
                    std::ofstream(at.file(kJournal)) << "garbage";
                  },
                  aside_report("it is not a settings journal")}),
    [](const testing::TestParamInfo<PlantCase>& info) { return std::string(info.param.name); });

// A name at the numbering's limit, then two journals that are no journal: both are set aside, and
// the set-aside files stay few.
TEST(AgentFolder, AsidesGoOnPastAPlantedNameAtTheLimitAndStayFew) {
  SimDesk desk;
  const fs::path dir = desk.dir();
  std::ofstream(dir / "settings-journal.unusable.4294967295.json") << "planted";
  for (int start = 0; start < 7; ++start) {
    std::ofstream(dir / kJournal) << "garbage " << start;
    Agent agent(desk);
    agent.write(kStop);
    EXPECT_EQ(agent.read_to_end(), (std::vector<std::string>{kReady, kBye}));
    EXPECT_EQ(agent.wait_exit(), 0);
    const std::string error = agent.error_output();
    EXPECT_NE(error.find("moved aside to "), std::string::npos) << error;
  }
  std::vector<std::string> asides;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("settings-journal.unusable.")) asides.push_back(read_text(entry.path()));
  }
  std::sort(asides.begin(), asides.end());
  EXPECT_EQ(asides, (std::vector<std::string>{"garbage 2", "garbage 3", "garbage 4", "garbage 5",
                                              "garbage 6"}));
}

// A folder someone else could have made or may write is refused before anything is changed, with
// its reason; once it is the user's own again the next start locks and unlocks.
struct FolderCase {
  const char* name;
  std::function<void(const fs::path&)> spoil;
  std::function<void(const fs::path&)> mend;
  std::string reason;
};

void PrintTo(const FolderCase& c, std::ostream* out) {
  *out << c.name;
}

class SpoiledFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(SpoiledFolder, IsRefusedWithItsReasonAndTheNextStartLocksOnceItIsMended) {
  const FolderCase& c = GetParam();
  SimDesk desk;
  const json before = guarded(desk.show());
  c.spoil(desk.dir());
  {
    Agent agent(desk);
    agent.write(kStop);
    expect_refused(agent, desk.dir() + " " + c.reason);
  }
  c.mend(desk.dir());
  EXPECT_EQ(guarded(desk.show()), before);
  Agent next(desk);
  next.expect_ready();
  expect_clean_stop(next, kStop);
  EXPECT_EQ(guarded(desk.show()), before);
}

constexpr uid_t kOtherUser = 54321;

INSTANTIATE_TEST_SUITE_P(
    Folders, SpoiledFolder,
    testing::Values(
        FolderCase{"owned_by_another_user",
                   [](const fs::path& dir) { ASSERT_EQ(::chown(dir.c_str(), kOtherUser, -1), 0); },
                   [](const fs::path& dir) { ASSERT_EQ(::chown(dir.c_str(), ::geteuid(), -1), 0); },
                   "belongs to user " + std::to_string(kOtherUser)},
        FolderCase{"writable_by_everyone",
                   [](const fs::path& dir) { fs::permissions(dir, fs::perms::all); },
                   [](const fs::path& dir) { fs::permissions(dir, fs::perms::owner_all); },
                   "may be written by other users"},
        FolderCase{"writable_by_its_group",
                   [](const fs::path& dir) {
                     fs::permissions(dir, fs::perms::owner_all | fs::perms::group_all);
                   },
                   [](const fs::path& dir) { fs::permissions(dir, fs::perms::owner_all); },
                   "may be written by other users"}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

}  // namespace
