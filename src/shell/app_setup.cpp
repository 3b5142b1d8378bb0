#include "shell/app_setup.h"

#include "bridge/key_forwarding.h"
#include "shell/open_url.h"

namespace shell {

std::string support_page_address() {
  return std::string(SPARVEL_SUPPORT_SITE) + "/support#windows";
}

toolkit::Menu application_menu() {
  toolkit::MenuEntry how_to_use = toolkit::command_item(std::string(kHowToUse), "How to Use");
  toolkit::MenuEntry support = toolkit::command_item(std::string(kSupportLink), "Support");
  toolkit::MenuEntry about = toolkit::command_item(std::string(kAboutSparvel), "About Sparvel");
  toolkit::MenuEntry about_menu = toolkit::submenu("About", true, {about});
  toolkit::MenuEntry help_menu = toolkit::submenu("Help", true, {how_to_use, support});
  return toolkit::Menu{{help_menu, about_menu}};
}

std::optional<std::string> setup_app(toolkit::App& app) {
  bridge::start_hook_key_forwarding(app.handle());
  return app.set_app_menu(application_menu());
}

void handle_menu_event(const toolkit::AppHandle& app, const toolkit::MenuEvent& event) {
  if (event.id == kHowToUse) {
    app.emit("show-help", nullptr);
  } else if (event.id == kAboutSparvel) {
    app.emit("show-about", nullptr);
  } else if (event.id == kSupportLink) {
    shell_open_url(support_page_address());
  }
}

}  // namespace shell
