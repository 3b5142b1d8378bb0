// Compiled once per kind of program, with the values given by sparvel_toolkit_build_kind.
#include "toolkit/build_kind.h"

namespace toolkit {

extern const BuildKind kBuildKind{
    .automation = SPARVEL_TOOLKIT_AUTOMATION != 0,
    .development = SPARVEL_TOOLKIT_DEVELOPMENT != 0,
    .devtools = SPARVEL_TOOLKIT_DEVTOOLS != 0,
};

}  // namespace toolkit
