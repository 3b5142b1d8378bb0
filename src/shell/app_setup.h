// What the toolkit runs for the program: the setup step and the menu handler.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/app.h"

namespace shell {

inline constexpr std::string_view kHowToUse = "how_to_use";
inline constexpr std::string_view kSupportLink = "support_link";
inline constexpr std::string_view kAboutSparvel = "about_sparvel";

// The support site's page for this platform: "https://<support host>/support#windows".
std::string support_page_address();

// The menu bar: "Help" with "How to Use" and "Support", then "About" with "About Sparvel".
toolkit::Menu application_menu();

// Starts the key forwarding, then installs the menu bar; answers the toolkit's error, if any.
std::optional<std::string> setup_app(toolkit::App& app);

// "show-help" and "show-about" with the payload null, or the support page; any other id does
// nothing.
void handle_menu_event(const toolkit::AppHandle& app, const toolkit::MenuEvent& event);

}  // namespace shell
