#pragma once

namespace shell {

// Builds the manifest on a start-up thread with an 8 MiB stack, then hands the program's handlers
// and the manifest to the toolkit. Never returns on success: the toolkit ends the process.
void run();

}  // namespace shell
