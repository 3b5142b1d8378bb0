// The toolkit's own operations, run after their grant has been checked.
#pragma once

#include <string_view>

#include "toolkit/app_handle.h"
#include "toolkit/args.h"
#include "toolkit/command.h"
#include "toolkit/config.h"
#include "toolkit/listeners.h"
#include "toolkit/window.h"

namespace toolkit {

inline constexpr std::string_view kToolkitVersion = "0.1.0";

struct OperationContext {
  const Config& config;
  const AppHandle& app;
  Window window;  // the window of the calling web view
  ListenerRegistry& listeners;
};

// Runs a known operation; one the toolkit does not implement is rejected with a text saying so.
Answer run_operation(std::string_view operation, const Payload& payload, OperationContext& context);

}  // namespace toolkit
