#include "simdesk/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "simdesk/own_files.h"
#include "simdesk/store.h"

namespace simdesk {

std::filesystem::path desk_dir() {
  const char* named = std::getenv("SPARVEL_SIMDESK");
  if (named != nullptr && *named != '\0') return named;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0')
    return std::filesystem::path(runtime) / "sparvel-simdesk";
  return "/tmp/sparvel-simdesk-" + std::to_string(::getuid());
}

void ensure_desk_dir(const std::filesystem::path& dir) {
  struct stat status {};
  if (::lstat(dir.c_str(), &status) != 0 && errno == ENOENT) {
    std::error_code failed;
    if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), failed);
    // Made for the user alone; one that another program made meanwhile is looked at below.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
      throw StoreError("cannot create the folder " + dir.string() + ": " + error_text(errno));
  }
  if (const std::optional<std::string> problem = folder_problem(dir))
    throw StoreError("the folder " + dir.string() + " " + *problem +
                     "; it must be a directory of the user's own that no one else may write");
}

}  // namespace simdesk
