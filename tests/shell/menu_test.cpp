#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "recording_launcher.h"
#include "shell/app_setup.h"

namespace {

using Sent = std::vector<std::pair<std::string, std::string>>;

struct MenuCase {
  std::string id;
  Sent events;
  std::vector<std::string> opened;
};

void PrintTo(const MenuCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.id);
}

class MenuChoice : public testing::TestWithParam<MenuCase> {};

TEST_P(MenuChoice, SendsItsEventOrOpensTheSupportPage) {
  Sent sent;
  toolkit::AppHandle app([&](const std::string& event, const std::string& payload) {
    sent.emplace_back(event, payload);
  });
  shell_test::launched_addresses().clear();
  shell::handle_menu_event(app, toolkit::MenuEvent{GetParam().id});
  EXPECT_EQ(sent, GetParam().events);
  EXPECT_EQ(shell_test::launched_addresses(), GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, MenuChoice,
    testing::Values(MenuCase{"how_to_use", {{"show-help", "null"}}, {}},
                    MenuCase{"about_sparvel", {{"show-about", "null"}}, {}},
                    MenuCase{
                        "support_link", {}, {"https://" SPARVEL_SUPPORT_HOST "/support#windows"}},
                    MenuCase{"How_To_Use", {}, {}}, MenuCase{"how_to_use ", {}, {}},
                    MenuCase{"how_to_us", {}, {}}, MenuCase{"about", {}, {}},
                    MenuCase{"support_link\n", {}, {}}, MenuCase{"", {}, {}}));

TEST(ApplicationMenu, HoldsHelpThenAboutWithTheirItems) {
  toolkit::Menu menu = shell::application_menu();
  ASSERT_EQ(menu.entries.size(), 2u);
  const auto& help = std::get<toolkit::Submenu>(menu.entries[0].value);
  const auto& about = std::get<toolkit::Submenu>(menu.entries[1].value);
  EXPECT_EQ(help.label, "Help");
  EXPECT_EQ(about.label, "About");
  EXPECT_TRUE(help.enabled && about.enabled);

  auto item = [](const toolkit::MenuEntry& entry) {
    return std::get<toolkit::MenuItem>(entry.value);
  };
  ASSERT_EQ(help.items.size(), 2u);
  ASSERT_EQ(about.items.size(), 1u);
  std::vector<std::pair<std::string, std::string>> items{
      {item(help.items[0]).id, item(help.items[0]).label},
      {item(help.items[1]).id, item(help.items[1]).label},
      {item(about.items[0]).id, item(about.items[0]).label}};
  EXPECT_EQ(items,
            (std::vector<std::pair<std::string, std::string>>{{"how_to_use", "How to Use"},
                                                              {"support_link", "Support"},
                                                              {"about_sparvel", "About Sparvel"}}));
  for (const auto* entry : {&help.items[0], &help.items[1], &about.items[0]}) {
    EXPECT_TRUE(item(*entry).enabled);
    EXPECT_FALSE(item(*entry).accelerator.has_value());
  }
  EXPECT_EQ(toolkit::validate_menu(menu), std::nullopt);
}

}  // namespace
