// The application manifest: every setting of the program, as literals, for the toolkit.
#pragma once

#include <memory>

#include "toolkit/config.h"

namespace manifest {

// Fills the whole configuration, taking over the page-file table. A literal that does not parse
// is fatal (common::fatal).
toolkit::Config build_manifest(std::unique_ptr<const toolkit::PageFiles> page_files);

}  // namespace manifest
