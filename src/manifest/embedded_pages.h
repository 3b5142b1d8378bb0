// The page files of the build's page output, embedded by sparvel-embed (library
// sparvel_page_files).
#pragma once

#include <memory>

#include "manifest/page_table.h"
#include "toolkit/config.h"

namespace manifest {

// The generated table itself.
PageTableData embedded_page_table();

// The descriptor handed to build_manifest.
std::unique_ptr<const toolkit::PageFiles> embedded_page_files();

}  // namespace manifest
