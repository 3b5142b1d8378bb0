// A temporary folder holding a copy of the stand-in agent under the agent's own file name, and
// the files through which that agent is told what to do and tells what it saw.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/agent_control.h"
#include "bridge/process.h"

namespace bridge_test {

namespace fs = std::filesystem;

inline fs::path unique_temp_dir(const std::string& stem) {
  std::random_device random;
  fs::path dir = fs::temp_directory_path() / (stem + "-" + std::to_string(random()));
  fs::create_directories(dir);
  return dir;
}

// The stand-in agent program, built beside this test program.
inline fs::path fake_agent_program() {
  fs::path self(bridge::own_executable_path());
  return self.parent_path() / ("bridge_fake_agent" + self.extension().string());
}

inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FakeAgentDir {
 public:
  explicit FakeAgentDir(const fs::path& folder = "agent")
      : root_(unique_temp_dir("sparvel-bridge")), dir_(root_ / folder) {
    fs::create_directories(dir_);
    install();
  }
  // An agent still recorded is stopped first. Windows keeps a program's file for a moment
  // after its exit, so the removal is retried.
  ~FakeAgentDir() {
    bridge::stop_agent();
    for (int attempt = 0; attempt < 200; ++attempt) {
      std::error_code ignored;
      fs::remove_all(root_, ignored);
      if (!fs::exists(root_, ignored)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  FakeAgentDir(const FakeAgentDir&) = delete;
  FakeAgentDir& operator=(const FakeAgentDir&) = delete;

  const fs::path& root() const { return root_; }
  const fs::path& dir() const { return dir_; }
  fs::path program() const { return dir_ / bridge::kAgentFileName; }
  bridge::NativePath agent_path() const { return program().native(); }

  void install() const { fs::copy_file(fake_agent_program(), program()); }
  void uninstall() const { fs::remove(program()); }

  void put(const std::string& name, const std::string& bytes = "") const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << bytes;
  }
  bool has(const std::string& name) const { return fs::exists(dir_ / name); }
  std::string read(const std::string& name) const { return read_text(dir_ / name); }
  std::vector<std::string> starts() const { return lines_of("starts"); }
  // How many starts that only put back were made.
  std::size_t put_backs() const { return lines_of("put-backs").size(); }

  std::vector<std::string> lines_of(const std::string& name) const {
    std::vector<std::string> lines;
    std::istringstream in(read(name));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  fs::path root_;
  fs::path dir_;
};

inline void set_env(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

inline void unset_env(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

}  // namespace bridge_test
