#include "manifest/embedded_pages.h"

namespace manifest {

std::unique_ptr<const toolkit::PageFiles> embedded_page_files() {
  return std::make_unique<const EmbeddedPageFiles>(embedded_page_table());
}

}  // namespace manifest
