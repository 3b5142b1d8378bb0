// The state file: what is saved reads back the same, a missing file reads as the clean state, a
// damaged one is refused, and concurrent changes from several processes are neither lost nor seen
// half-written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include "simdesk/paths.h"
#include "simdesk/store.h"
#include "temp_dir.h"

namespace {

using namespace simdesk;
using simdesk_test::TempDir;

struct RoundTripCase {
  const char* name;
  std::function<void(DeskState&)> change;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) {
  *out << c.name;
}

class SimdeskStateRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(SimdeskStateRoundTrip, ReadsBackWhatWasSaved) {
  TempDir dir;
  DeskState state = default_state();
  GetParam().change(state);
  save_state(dir.path(), state);
  EXPECT_EQ(load_state(dir.path()), state);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimdeskStateRoundTrip,
    testing::Values(RoundTripCase{"Clean", [](DeskState&) {}},
                    RoundTripCase{"NoSchemeNoAudio",
                                  [](DeskState& s) {
                                    s.active_scheme.reset();
                                    s.endpoints.clear();
                                    s.default_endpoint.reset();
                                  }},
                    RoundTripCase{"UnreadableSidesAndZeroedActions",
                                  [](DeskState& s) {
                                    s.schemes[0].settings[kLid] =
                                        PowerValue{.ac = 0, .dc = 0, .ac_unreadable = true};
                                    s.schemes[0].settings[kPowerButton].dc_unreadable = true;
                                    s.schemes.push_back(
                                        default_scheme(guid_for_name("saver"), "saver"));
                                  }},
                    RoundTripCase{"LockedDesktop",
                                  [](DeskState& s) {
                                    s.beep = false;
                                    s.endpoints[0].sessions[0].muted = true;
                                    s.clip = ClipRect{960, 540, 961, 541};
                                    s.cursor_display_count = -1;
                                    s.execution_state = 0x80000003;
                                  }},
                    RoundTripCase{"MonitorsAndPointer",
                                  [](DeskState& s) {
                                    s.other_monitors = {{-1280, 0, 0, 1024}, {1920, 0, 3200, 1024}};
                                    s.foreground_monitor = 2;
                                    s.pointer = Point{-640, 512};
                                  }},
                    RoundTripCase{"NoForegroundWindow",
                                  [](DeskState& s) { s.foreground_monitor.reset(); }},
                    RoundTripCase{"ScreenFaultsAndTakenHotKeys",
                                  [](DeskState& s) {
                                    s.screen_width = 1366;
                                    s.screen_height = 768;
                                    s.faults = {"create-window", "beep-read"};
                                    s.taken_hotkeys = {0xB3, 0xAD};
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimdeskStateStore, MissingFileIsTheCleanStateAndDamagedFileIsRefused) {
  TempDir dir;
  EXPECT_EQ(load_state(dir.path()), default_state());
  for (const char* text : {"", "{", R"({"power":{}})", "[]"}) {
    std::ofstream(dir.path() / kStateFile) << text;
    EXPECT_THROW(load_state(dir.path()), StoreError) << text;
  }
}

TEST(SimdeskStateStore, AChangeThatThrowsWritesNothing) {
  TempDir dir;
  save_state(dir.path(), default_state());
  EXPECT_THROW(update_state(dir.path(),
                            [](DeskState& s) {
                              s.beep = false;
                              throw StoreError("refused");
                            }),
               StoreError);
  EXPECT_TRUE(load_state(dir.path()).beep);
}

// Several processes change the state at once while a reader keeps reading it: every change
// survives, no read ever sees a half-written file, and no temporary file is left behind.
TEST(SimdeskStateStore, ConcurrentChangesFromSeveralProcessesAreAllKept) {
  TempDir dir;
  save_state(dir.path(), default_state());
  constexpr int kProcesses = 4;
  constexpr int kChanges = 100;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t child = ::fork();
    if (child == 0) {
      for (int i = 0; i < kChanges; ++i) {
        update_state(dir.path(), [](DeskState& s) { s.cursor_display_count += 1; });
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  // Started only after the forks, so that no child inherits a lock this thread holds.
  std::atomic<bool> writing{true};
  std::atomic<int> bad_reads{0};
  std::thread reader([&] {
    while (writing) {
      try {
        load_state(dir.path());
      } catch (const StoreError&) {
        ++bad_reads;
      }
    }
  });
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  writing = false;
  reader.join();
  EXPECT_EQ(load_state(dir.path()).cursor_display_count, kProcesses * kChanges);
  EXPECT_EQ(bad_reads, 0);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
  }
}

TEST(SimdeskDeskDir, NamedDirectoryWinsThenRuntimeDirectoryThenTmp) {
  const char* saved_desk = std::getenv("SPARVEL_SIMDESK");
  const char* saved_runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string desk = saved_desk ? saved_desk : "";
  std::string runtime = saved_runtime ? saved_runtime : "";
  ::setenv("SPARVEL_SIMDESK", "/somewhere/desk", 1);
  ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  EXPECT_EQ(desk_dir(), "/somewhere/desk");
  ::setenv("SPARVEL_SIMDESK", "", 1);
  EXPECT_EQ(desk_dir(), "/run/user/1000/sparvel-simdesk");
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(desk_dir(), "/tmp/sparvel-simdesk-" + std::to_string(::getuid()));
  if (saved_desk) {
    ::setenv("SPARVEL_SIMDESK", desk.c_str(), 1);
  } else {
    ::unsetenv("SPARVEL_SIMDESK");
  }
  if (saved_runtime) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

}  // namespace
