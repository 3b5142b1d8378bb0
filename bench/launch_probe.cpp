// sparvel-bench-launch: starts a window program under Xvfb and times it to its page's first
// render, seen in the server's memory-mapped frame buffer (Xvfb -fbdir) without one request to
// the X server; then, after a settling time, adds up the memory of the program and every process
// it started (the web view's web and network processes), and ends them all.
//   sparvel-bench-launch <frame buffer file> <settle ms> <program> [args...]
// Prints one JSON line: first_render_ms, rss_kib, pss_kib, processes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "frame_buffer.h"
#include "process_tree.h"

namespace {

// The page's body colour #173f5f, and the same under the first start's help overlay (#0009 over
// it): once this many pixels of them show, the page has rendered.
constexpr std::array<std::uint32_t, 2> kPageColours{0x173f5f, 0x091926};
constexpr std::size_t kRenderedPixels = 20000;
constexpr auto kPoll = std::chrono::microseconds(500);
constexpr auto kGiveUp = std::chrono::seconds(30);

pid_t start_program(char** argv) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    ::execvp(argv[0], argv);
    std::_Exit(127);
  }
  return child;
}

std::optional<double> wait_first_render(const bench::FrameBuffer& screen, pid_t child) {
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    if (screen.count_pixels(kPageColours, kRenderedPixels) >= kRenderedPixels) {
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
          .count();
    }
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return std::nullopt;
    if (std::chrono::steady_clock::now() - started > kGiveUp) return std::nullopt;
    std::this_thread::sleep_for(kPoll);
  }
}

// A window of the previous run may still be on the screen for a moment after its exit.
bool wait_screen_clear(const bench::FrameBuffer& screen) {
  const auto started = std::chrono::steady_clock::now();
  while (screen.count_pixels(kPageColours, 1) > 0) {
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(5)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: sparvel-bench-launch <frame buffer> <settle ms> <program> ...\n");
    return 2;
  }
  std::optional<bench::FrameBuffer> screen = bench::FrameBuffer::open(argv[1]);
  if (!screen) return 1;
  if (!wait_screen_clear(*screen)) {
    std::fprintf(stderr, "the screen still shows the page's colour before the start\n");
    return 1;
  }
  const pid_t child = start_program(argv + 3);
  if (child < 0) return 1;
  const std::optional<double> rendered = wait_first_render(*screen, child);
  if (rendered) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
  const bench::TreeMemory memory = bench::tree_memory(child);
  bench::end_tree(child);
  if (!rendered) {
    std::fprintf(stderr, "no first render of the page\n");
    return 1;
  }
  nlohmann::json line{{"first_render_ms", *rendered},
                      {"rss_kib", memory.rss_kib},
                      {"pss_kib", memory.pss_kib},
                      {"processes", memory.processes}};
  std::printf("%s\n", line.dump().c_str());
  return 0;
}
