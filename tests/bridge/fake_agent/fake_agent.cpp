// A stand-in for sparvel-hook that the bridge's tests start in place of the real agent. It keeps
// its whole conversation in files of its own folder, so a test can arrange what it says and see
// what it was told:
// It also writes "bridge fake agent: started" to standard error.
//   starts           one line per start: "start exited-before=<0|1>"
//   env              SPARVEL_DIAG's and SPARVEL_PUT_BACK's values (or "(unset)") and the current
//                    directory
//   before-ready.bin written to standard output first
//   ready-delay-ms   then it waits this many milliseconds
//   hang-before-ready then it never goes on: it writes no "ready" and reads nothing
//   no-ready         it does not write {"event":"ready"} then, as it does otherwise
//   stdout.bin       written to standard output right after that
//   crash            then it writes through a null pointer (SIGSEGV, or an access violation)
//   close-stdout     then standard output is closed
//   probe-close      then blank lines are written until the reader closes the pipe: stdout-closed
//   exit-now         then the program exits without reading its input
//   stdin.bin        everything read from standard input up to its end
//   linger           wait 1.5 s instead of 0.3 s after the end of input
//   hang-after-stop  then it never exits
// A hang-* file that holds "once" is removed as the agent hangs, so the next start goes through.
//   after-stop.bin   written to standard output after that wait
//   no-bye           it does not write {"event":"bye"} then, as it does otherwise
//   exited           written last, just before the exit
// Started with SPARVEL_PUT_BACK=1 it only puts back: it reads nothing, writes {"event":"bye"} and
// exits with 0, and keeps its own files:
//   put-backs        one line per such start: "put-back"
//   put-back-env     its SPARVEL_DIAG value
//   hang-put-back    it never goes on
//   put-back-exit    the exit code it ends with instead, without "bye"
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

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "(unset)";
}

void record_start(const fs::path& dir) {
  std::u8string cwd = fs::current_path().u8string();
  write_file(dir / "env", "diag=" + variable("SPARVEL_DIAG") +
                              "\nput_back=" + variable("SPARVEL_PUT_BACK") +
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

int put_back(const fs::path& dir) {
  write_file(dir / "put-backs", "put-back\n", std::ios::app);
  write_file(dir / "put-back-env", variable("SPARVEL_DIAG"));
  hang_if(dir / "hang-put-back");
  if (fs::exists(dir / "put-back-exit")) return number_in(dir / "put-back-exit");
  fake_agent::write_stdout("{\"event\":\"bye\"}\n");
  return 0;
}

}  // namespace

int main() {
  fake_agent::prepare_streams();
  const fs::path dir = fake_agent::own_directory();
  if (variable("SPARVEL_PUT_BACK") == "1") return put_back(dir);
  record_start(dir);
  fake_agent::write_stderr("bridge fake agent: started\n");
  if (fs::exists(dir / "before-ready.bin"))
    fake_agent::write_stdout(read_file(dir / "before-ready.bin"));
  std::this_thread::sleep_for(std::chrono::milliseconds(number_in(dir / "ready-delay-ms")));
  hang_if(dir / "hang-before-ready");
  if (!fs::exists(dir / "no-ready")) fake_agent::write_stdout("{\"event\":\"ready\"}\n");
  if (fs::exists(dir / "stdout.bin")) fake_agent::write_stdout(read_file(dir / "stdout.bin"));
  if (fs::exists(dir / "crash")) {
    // The pointer is read at run time, so the compiler cannot turn the write into a trap.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  }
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
  if (!fs::exists(dir / "no-bye")) fake_agent::write_stdout("{\"event\":\"bye\"}\n");
  fake_agent::close_stdout();
  write_file(dir / "exited", "");
  return 0;
}
