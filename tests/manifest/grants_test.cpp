// The grants: which toolkit operations the page may call, and under which conditions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "manifest/grants.h"
#include "manifest/manifest.h"
#include "toolkit/operations.h"

namespace {

struct GroupCase {
  std::string group;
  std::vector<std::string> operations;
  friend void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.group; }
};

const std::vector<GroupCase> kExpected = {
    {"application information",
     {"app.version", "app.name", "app.identifier", "app.toolkit_version", "app.bundle_type",
      "app.register_listener", "app.remove_listener"}},
    {"events", {"event.listen", "event.unlisten", "event.emit", "event.emit_to"}},
    {"images", {"image.from_bytes", "image.from_path", "image.new", "image.rgba", "image.size"}},
    {"menus",
     {"menu.new",
      "menu.create_default",
      "menu.get",
      "menu.append",
      "menu.prepend",
      "menu.insert",
      "menu.remove",
      "menu.remove_at",
      "menu.items",
      "menu.popup",
      "menu.text",
      "menu.set_text",
      "menu.set_icon",
      "menu.set_accelerator",
      "menu.is_checked",
      "menu.set_checked",
      "menu.is_enabled",
      "menu.set_enabled",
      "menu.set_as_app_menu",
      "menu.set_as_window_menu",
      "menu.set_as_help_menu_for_nsapp",
      "menu.set_as_windows_menu_for_nsapp"}},
    {"paths",
     {"path.resolve_directory", "path.resolve", "path.normalize", "path.join", "path.dirname",
      "path.extname", "path.basename", "path.is_absolute"}},
    {"resources", {"resources.close"}},
    {"tray",
     {"tray.new", "tray.get_by_id", "tray.remove_by_id", "tray.set_icon", "tray.set_menu",
      "tray.set_tooltip", "tray.set_title", "tray.set_visible", "tray.set_temp_dir_path",
      "tray.set_icon_as_template", "tray.set_show_menu_on_left_click"}},
    {"web-view queries",
     {"webview.get_all_webviews", "webview.position", "webview.size",
      "webview.internal_toggle_devtools"}},
    {"window",
     {"window.get_all_windows",
      "window.inner_position",
      "window.outer_position",
      "window.inner_size",
      "window.outer_size",
      "window.scale_factor",
      "window.current_monitor",
      "window.primary_monitor",
      "window.available_monitors",
      "window.monitor_from_point",
      "window.cursor_position",
      "window.title",
      "window.theme",
      "window.is_always_on_top",
      "window.is_closable",
      "window.is_decorated",
      "window.is_enabled",
      "window.is_focused",
      "window.is_fullscreen",
      "window.is_maximizable",
      "window.is_maximized",
      "window.is_minimizable",
      "window.is_minimized",
      "window.is_resizable",
      "window.is_visible",
      "window.internal_toggle_maximize",
      "window.set_always_on_top",
      "window.set_fullscreen",
      "window.set_simple_fullscreen",
      "window.set_resizable",
      "window.center"}},
};

// The window changes the program adds to the toolkit's default set.
const std::set<std::string> kAdded = {"window.set_always_on_top", "window.set_fullscreen",
                                      "window.set_simple_fullscreen", "window.set_resizable",
                                      "window.center"};

class GrantGroup : public testing::TestWithParam<GroupCase> {};

TEST_P(GrantGroup, EveryOperationIsGrantedToMainFromTheLocalOriginOnly) {
  const toolkit::Config config = manifest::build_manifest(nullptr);
  for (const std::string& operation : GetParam().operations) {
    const auto grant = config.grants.find(operation);
    ASSERT_NE(grant, config.grants.end()) << operation;
    EXPECT_TRUE(grant->second.local_origin_only) << operation;
    EXPECT_TRUE(grant->second.windows.matches("main")) << operation;
    for (const char* other : {"Main", "main2", "other", "", "mai"}) {
      EXPECT_FALSE(grant->second.windows.matches(other)) << operation << " in " << other;
    }
  }
}

TEST_P(GrantGroup, GroupHoldsExactlyTheseOperationsInOrder) {
  const auto groups = manifest::granted_operation_groups();
  const auto group = std::ranges::find(groups, GetParam().group, &manifest::OperationGroup::name);
  ASSERT_NE(group, groups.end());
  EXPECT_EQ(std::vector<std::string>(group->operations.begin(), group->operations.end()),
            GetParam().operations);
}

TEST_P(GrantGroup, ToolkitKnowsEachOperationAndItsDefaultSetHoldsAllButTheAdded) {
  for (const std::string& operation : GetParam().operations) {
    const auto known = toolkit::find_operation(operation);
    ASSERT_TRUE(known.has_value()) << operation;
    EXPECT_EQ(known->in_default_set, !kAdded.contains(operation)) << operation;
  }
}

INSTANTIATE_TEST_SUITE_P(Manifest, GrantGroup, testing::ValuesIn(kExpected),
                         [](const testing::TestParamInfo<GroupCase>& info) {
                           std::string name = info.param.group;
                           std::ranges::replace_if(
                               name,
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

TEST(Grants, NinetyThreeInNineGroupsAndNothingElse) {
  const toolkit::Config config = manifest::build_manifest(nullptr);
  const std::vector<std::size_t> counts = {7, 4, 5, 22, 8, 1, 11, 4, 31};
  std::set<std::string> expected;
  for (std::size_t i = 0; i < kExpected.size(); ++i) {
    EXPECT_EQ(kExpected[i].operations.size(), counts[i]) << kExpected[i].group;
    expected.insert(kExpected[i].operations.begin(), kExpected[i].operations.end());
  }
  ASSERT_EQ(expected.size(), 93u);
  std::set<std::string> granted;
  for (const auto& [operation, grant] : config.grants) granted.insert(operation);
  EXPECT_EQ(granted, expected);
  EXPECT_EQ(manifest::granted_operation_groups().size(), 9u);
}

TEST(Grants, WindowChangesThePageDoesNotMakeAreRefused) {
  const toolkit::Config config = manifest::build_manifest(nullptr);
  for (const char* operation :
       {"window.set_size", "window.set_position", "window.set_title", "window.close",
        "window.minimize", "window.maximize", "window.unmaximize", "window.set_decorations",
        "window.show", "window.hide", "window.set_focus", "window.destroy", "window.set_icon",
        "window.set_min_size", "window.start_dragging", "webview.set_webview_zoom"}) {
    EXPECT_FALSE(config.grants.contains(operation)) << operation;
  }
}

// The default grants are the toolkit's "core:default" set; the program adds the five changes.
TEST(Grants, AreTheToolkitsDefaultSetPlusTheFiveWindowChanges) {
  const toolkit::Config config = manifest::build_manifest(nullptr);
  const auto defaults = toolkit::resolve_permission(config.permission_catalogue, "core:default");
  std::set<std::string> expected(defaults.begin(), defaults.end());
  expected.insert(kAdded.begin(), kAdded.end());
  std::set<std::string> granted;
  for (const auto& [operation, grant] : config.grants) granted.insert(operation);
  EXPECT_EQ(granted, expected);
}

}  // namespace
