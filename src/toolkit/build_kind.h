// What kind of program the toolkit runs in. Every executable on the toolkit links exactly one
// definition (an object library made by sparvel_toolkit_build_kind), so the shipped program and
// its test build are the same code with one constant different.
#pragma once

namespace toolkit {

struct BuildKind {
  bool automation;   // WebKitWebDriver may drive the program when it asks to
  bool development;  // pages come from the development server, whose origin counts as local
  bool devtools;     // the developer tools of a window that does not say
};

extern const BuildKind kBuildKind;

}  // namespace toolkit
