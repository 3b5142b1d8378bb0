#include "simdesk/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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
  if (std::filesystem::is_directory(dir)) return;
  std::filesystem::create_directories(dir);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
}

}  // namespace simdesk
