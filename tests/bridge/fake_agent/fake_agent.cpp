// A stand-in for sparvel-hook that the bridge's tests start in place of the real agent. It keeps
// its whole conversation in files of its own folder, so a test can arrange what it says and see
// what it was told:
// It also writes "bridge fake agent: started" to standard error.
//   starts           one line per start: "start exited-before=<0|1>"
//   env              SPARVEL_DIAG's value (or "(unset)") and the current directory
//   before-ready.bin written to standard output first
//   ready-delay-ms   then it waits this many milliseconds
//   hang-before-ready then it never goes on: it writes no "ready" and reads nothing
//   no-ready         it does not write {"event":"ready"} then, as it does otherwise
//   stdout.bin       written to standard output right after that
//   close-stdout     then standard output is closed
//   probe-close      then blank lines are written until the reader closes the pipe: stdout-closed
//   exit-now         then the program exits without reading its input
//   stdin.bin        everything read from standard input up to its end
//   linger           wait 1.5 s instead of 0.3 s after the end of input
//   hang-after-stop  then it never exits
// A hang-* file that holds "once" is removed as the agent hangs, so the next start goes through.
//   after-stop.bin   written to standard output after that wait
//   exited           written last, just before the exit
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "fake_io.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& bytes, std::ios::openmode mode = {}) {
  std::ofstream out(path, std::ios::binary | mode);
  out << bytes;
}

void record_start(const fs::path& dir) {
  const char* diag = std::getenv("SPARVEL_DIAG");
  std::u8string cwd = fs::current_path().u8string();
  write_file(dir / "env", std::string("diag=") + (diag ? diag : "(unset)") +
                              "\ncwd=" + std::string(cwd.begin(), cwd.end()) + "\n");
  std::string exited = fs::exists(dir / "exited") ? "1" : "0";
  write_file(dir / "starts", "start exited-before=" + exited + "\n", std::ios::app);
}

int number_in(const fs::path& path) {
  return fs::exists(path) ? std::stoi(read_file(path)) : 0;
}

// Never returns once the file is there; only an end by force ends the agent then.
void hang_if(const fs::path& file) {
  if (!fs::exists(file)) return;
  if (read_file(file) == "once") fs::remove(file);
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void probe_until_reader_closes(const fs::path& dir) {
  while (fake_agent::write_stdout("\n")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  write_file(dir / "stdout-closed", "");
}

}  // namespace

int main() {
  fake_agent::prepare_streams();
  const fs::path dir = fake_agent::own_directory();
  record_start(dir);
  fake_agent::write_stderr("bridge fake agent: started\n");
  if (fs::exists(dir / "before-ready.bin"))
    fake_agent::write_stdout(read_file(dir / "before-ready.bin"));
  std::this_thread::sleep_for(std::chrono::milliseconds(number_in(dir / "ready-delay-ms")));
  hang_if(dir / "hang-before-ready");
  if (!fs::exists(dir / "no-ready")) fake_agent::write_stdout("{\"event\":\"ready\"}\n");
  if (fs::exists(dir / "stdout.bin")) fake_agent::write_stdout(read_file(dir / "stdout.bin"));
  if (fs::exists(dir / "close-stdout")) fake_agent::close_stdout();
  if (fs::exists(dir / "probe-close")) probe_until_reader_closes(dir);
  if (fs::exists(dir / "exit-now")) {
    fake_agent::close_stdout();
    write_file(dir / "exited", "");
    return 0;
  }
  write_file(dir / "stdin.bin", fake_agent::read_all_stdin());
  bool linger = fs::exists(dir / "linger");
  std::this_thread::sleep_for(std::chrono::milliseconds(linger ? 1500 : 300));
  hang_if(dir / "hang-after-stop");
  if (fs::exists(dir / "after-stop.bin")) {
    fake_agent::write_stdout(read_file(dir / "after-stop.bin"));
  }
  fake_agent::close_stdout();
  write_file(dir / "exited", "");
  return 0;
}
