#include "toolkit/operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace toolkit {
namespace {

TEST(ToolkitPermissionNames, FollowGroupAndOperation) {
  EXPECT_EQ(allow_permission_name("window.center"), "window:allow-center");
  EXPECT_EQ(deny_permission_name("window.center"), "window:deny-center");
  EXPECT_EQ(allow_permission_name("window.set_always_on_top"), "window:allow-set-always-on-top");
  EXPECT_EQ(allow_permission_name("menu.set_as_help_menu_for_nsapp"),
            "menu:allow-set-as-help-menu-for-nsapp");
  EXPECT_EQ(allow_permission_name("app.version"), "app:allow-version");
}

TEST(ToolkitCatalogue, DefaultSetsLeaveOutTheOperationsThatChangeTheWindow) {
  auto catalogue = default_permission_catalogue();
  auto defaults = resolve_permission(catalogue, "core:default");
  std::set<std::string> set(defaults.begin(), defaults.end());
  EXPECT_EQ(set.size(), 88u);  // the nine groups' defaults: 7+4+5+22+8+1+11+4+26
  for (const char* changing :
       {"window.set_always_on_top", "window.set_fullscreen", "window.set_simple_fullscreen",
        "window.set_resizable", "window.center", "window.set_size", "window.close"}) {
    EXPECT_FALSE(set.contains(changing)) << changing;
  }
  for (const char* query :
       {"app.version", "event.listen", "window.is_fullscreen", "window.internal_toggle_maximize",
        "webview.internal_toggle_devtools"}) {
    EXPECT_TRUE(set.contains(query)) << query;
  }
  for (const auto& group :
       {"app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"}) {
    EXPECT_TRUE(catalogue.contains(std::string(group) + ":default")) << group;
  }
}

TEST(ToolkitCatalogue, AllowAndDenyResolveToTheirOperation) {
  auto catalogue = default_permission_catalogue();
  EXPECT_EQ(resolve_permission(catalogue, "window:allow-center"),
            std::vector<std::string>{"window.center"});
  EXPECT_TRUE(resolve_permission(catalogue, "window:deny-center").empty());
  EXPECT_TRUE(resolve_permission(catalogue, "window:allow-fly").empty());
}

TEST(ToolkitCatalogue, ADenyInsideASetRemovesTheOperation) {
  auto catalogue = default_permission_catalogue();
  catalogue["mine:default"] = {"window:default", "window:deny-title", "window:allow-center"};
  auto allowed = resolve_permission(catalogue, "mine:default");
  EXPECT_EQ(std::count(allowed.begin(), allowed.end(), "window.title"), 0);
  EXPECT_EQ(std::count(allowed.begin(), allowed.end(), "window.center"), 1);
  EXPECT_EQ(std::count(allowed.begin(), allowed.end(), "window.is_visible"), 1);
}

TEST(ToolkitOperations, EveryNameIsKnownOnce) {
  std::set<std::string_view> names;
  for (const auto& info : all_operations())
    EXPECT_TRUE(names.insert(info.name).second) << info.name;
  EXPECT_TRUE(find_operation("window.set_decorations"));
  EXPECT_FALSE(find_operation("lock"));
  EXPECT_FALSE(find_operation("window.Center"));
}

}  // namespace
}  // namespace toolkit
