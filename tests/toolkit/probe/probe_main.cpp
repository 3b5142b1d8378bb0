// A small program on the toolkit for the GTK tests. It serves the probe page, prints what the page
// reports ("REPORT {json}"), and takes instructions from standard input, one per line:
//   step {json}              emit "probe-step" with the JSON to the page
//   thread-emit NAME {json}  emit NAME from another thread
//   flood COUNT BYTES        emit "probe-flood" COUNT times, each with BYTES of filler, the last
//                            one marked {"last": true}
//   menu-visible 0|1         hide or show the menu bar, then print the bar's items
//   menu-state               print the bar's visibility and items
//   activate LABEL/LABEL     activate the menu item at that label path
//   where LABEL              print "AT x y", the centre of a menu-bar item in window coordinates
//   menu-open LABEL          print "OPEN 1" while that menu-bar item's menu shows, else "OPEN 0"
//   load URI                 ask the web view itself to load URI
//   go-back                  ask the web view itself to go back, as its context menu's Back does
//   reload                   ask the web view itself to reload its page
//   download URI             ask the web view to download URI, as its "Download Linked File" does
//   close                    close the window "main"
//   showing                  print "SHOWING view" while the window shows its web view, else
//                            "SHOWING text" with the text of the label shown in its place
// It also prints what the web view does and is asked: "POLICY kind uri" for every navigation it
// asks about, "LOAD event uri" for the main frame's loads, and "CONTEXT-MENU made=... shown=..."
// with the stock actions of a context menu as the web view made it and as it shows, and for every
// download "DOWNLOAD what uri": started, created (a file was made for it, with its path), failed
// (with the error code) and finished.
// It reports the toolkit's page-ended handler as "PAGE-ENDED label main-thread=... menu=...
// above=... resizable=..." (the window's state as the toolkit holds it then) and its exit step as
// "EXIT-STEP windows-gone=...".
// PROBE_DEV_URL sets the development-server address and PROBE_IDENTIFIER the identifier;
// PROBE_DEVTOOLS turns the developer tools on and PROBE_DRAG_DROP the toolkit's drop handling off.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "probe_pages.h"
#include "toolkit/app.h"
#include "toolkit/gtk/native.h"
#include "toolkit/operations.h"

namespace {

using json = nlohmann::json;

class ProbePages : public toolkit::PageFiles {
 public:
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
    auto found = files().find(key);
    if (found == files().end()) return std::nullopt;
    return std::vector<std::uint8_t>(found->second.begin(), found->second.end());
  }
  std::vector<Entry> list() const override { return {}; }
  std::vector<std::string> csp_hashes(std::string_view) const override { return {}; }
  void setup() const override {}

 private:
  static const std::map<std::string_view, std::string_view, std::less<>>& files() {
    static const std::map<std::string_view, std::string_view, std::less<>> table = {
        {"/index.html", probe::kIndexHtml},
        {"/probe.js", probe::kProbeJs},
        {"/toolkit.js", probe::kToolkitJs},
        {"/pixel.bin", std::string_view("\x89PNG\r\n\x1A\n\0\0", 10)},
        {"/file.bin", "the bytes of a file to download\n"},
        {"/picture.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"400\">"
         "<rect width=\"400\" height=\"400\" fill=\"teal\"/></svg>"},
    };
    return table;
  }
};

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

const std::uint8_t kIcon[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};

toolkit::Config probe_config() {
  toolkit::Config config;
  config.product_name = "Probe";
  config.version = *toolkit::parse_semver("2.3.4");
  const char* identifier = std::getenv("PROBE_IDENTIFIER");
  config.identifier = identifier ? identifier : "test.sparvel.probe";
  toolkit::WindowConfig window;
  window.title = "Probe Window";
  window.width = 400;
  window.height = 460;
  window.center = true;
  window.resizable = false;
  if (std::getenv("PROBE_DEVTOOLS")) window.devtools = true;
  if (std::getenv("PROBE_DRAG_DROP")) window.drag_drop = false;
  config.windows.push_back(window);
  if (const char* dev_url = std::getenv("PROBE_DEV_URL"))
    config.dev_url = toolkit::parse_url(dev_url);
  config.page_files = std::make_unique<ProbePages>();
  config.default_window_icon = toolkit::Icon{2, 2, kIcon};
  config.permission_catalogue = toolkit::default_permission_catalogue();
  auto allowed = toolkit::resolve_permission(config.permission_catalogue, "core:default");
  for (const char* extra :
       {"window.set_always_on_top", "window.set_fullscreen", "window.set_simple_fullscreen",
        "window.set_resizable", "window.center"}) {
    allowed.push_back(extra);
  }
  for (const auto& operation : allowed) {
    config.grants[operation] = toolkit::Grant{true, *toolkit::parse_window_pattern("main")};
  }
  return config;
}

bool handle_command(toolkit::CommandRequest& request) {
  const std::string& name = request.name();
  if (name == "report") {
    say("REPORT " + request.payload().json()->dump());
    request.resolve(nullptr);
  } else if (name == "echo") {
    request.resolve(*request.payload().json());
  } else if (name == "later") {
    // Answered from another thread once the handler has returned.
    std::thread([answer = request.answer_later(), value = *request.payload().json()] {
      answer.resolve(value);
    }).detach();
  } else if (name == "never") {
    request.answer_later();
  } else if (name == "set_menu_visible") {
    auto reader = request.args();
    auto visible = reader.boolean("visible");
    if (!visible) {
      request.reject(reader.error());
      return true;
    }
    request.window().set_menu_visible(*visible);
    request.resolve(nullptr);
  } else if (name == "needs_string") {
    auto reader = request.args();
    auto url = reader.string("url");
    if (url) {
      request.resolve(*url);
    } else {
      request.reject(reader.error());
    }
  } else {
    return false;
  }
  return true;
}

struct Probe {
  toolkit::AppHandle app;
  toolkit::Window window;
  std::string pending;
};

std::string menu_items(GtkWidget* shell, const std::string& prefix) {
  std::string items;
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* child = children; child; child = child->next) {
    GtkMenuItem* item = GTK_MENU_ITEM(child->data);
    std::string path = prefix + gtk_menu_item_get_label(item);
    GtkWidget* sub = gtk_menu_item_get_submenu(item);
    items += sub ? menu_items(sub, path + "/") : path + ";";
  }
  g_list_free(children);
  return items;
}

GtkMenuItem* find_item(GtkWidget* shell, const std::string& path) {
  std::string head = path.substr(0, path.find('/'));
  GtkMenuItem* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* child = children; child && !found; child = child->next) {
    GtkMenuItem* item = GTK_MENU_ITEM(child->data);
    if (head != gtk_menu_item_get_label(item)) continue;
    GtkWidget* sub = gtk_menu_item_get_submenu(item);
    bool last = path.find('/') == std::string::npos;
    found = last ? item : sub ? find_item(sub, path.substr(path.find('/') + 1)) : nullptr;
  }
  g_list_free(children);
  return found;
}

std::string enum_nick(GType type, int value) {
  GEnumClass* names = static_cast<GEnumClass*>(g_type_class_ref(type));
  GEnumValue* found = g_enum_get_value(names, value);
  std::string nick = found ? found->value_nick : std::to_string(value);
  g_type_class_unref(names);
  return nick;
}

gboolean on_policy_asked(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  auto* decision = WEBKIT_POLICY_DECISION(g_value_get_object(&params[1]));
  auto type = static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&params[2]));
  WebKitURIRequest* request =
      type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE
          ? webkit_response_policy_decision_get_request(WEBKIT_RESPONSE_POLICY_DECISION(decision))
          : webkit_navigation_action_get_request(
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
  say("POLICY " + enum_nick(WEBKIT_TYPE_POLICY_DECISION_TYPE, type) + " " +
      webkit_uri_request_get_uri(request));
  return TRUE;
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  say("LOAD " + enum_nick(WEBKIT_TYPE_LOAD_EVENT, event) + " " + (uri ? uri : ""));
}

std::string menu_actions(WebKitContextMenu* menu) {
  std::string actions;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    auto action = webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data));
    actions += (actions.empty() ? "" : ",") + enum_nick(WEBKIT_TYPE_CONTEXT_MENU_ACTION, action);
  }
  return actions;
}

// What the web view made of the context menu shown last, noted before the toolkit's handler.
std::optional<std::string> menu_made;

void say_menu(const std::string& shown) {
  if (menu_made) say("CONTEXT-MENU made=" + *menu_made + " shown=" + shown);
  menu_made.reset();
}

gboolean on_context_menu_asked(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  menu_made = menu_actions(WEBKIT_CONTEXT_MENU(g_value_get_object(&params[1])));
  // Runs once the signal is over: a menu the handlers stopped shows nothing.
  g_idle_add(
      [](gpointer) {
        say_menu("");
        return G_SOURCE_REMOVE;
      },
      nullptr);
  return TRUE;
}

// Connected after the toolkit's handler, so it sees the menu the toolkit lets show.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  say_menu(menu_actions(menu));
  return FALSE;
}

std::string download_uri(WebKitDownload* download) {
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  return uri ? uri : "";
}

// Noted before the toolkit's handler, so every step of the download is seen.
gboolean on_download_started(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  auto* download = WEBKIT_DOWNLOAD(g_value_get_object(&params[1]));
  say("DOWNLOAD started " + download_uri(download));
  g_signal_connect(download, "created-destination",
                   G_CALLBACK(+[](WebKitDownload* download, gchar* destination, gpointer) {
                     say("DOWNLOAD created " + download_uri(download) + " " + destination);
                   }),
                   nullptr);
  g_signal_connect(
      download, "failed", G_CALLBACK(+[](WebKitDownload* download, GError* error, gpointer) {
        say("DOWNLOAD failed " + download_uri(download) + " " +
            std::to_string(error ? error->code : -1) + " " + (error ? error->message : ""));
        return FALSE;
      }),
      nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* download, gpointer) {
                     say("DOWNLOAD finished " + download_uri(download));
                   }),
                   nullptr);
  return TRUE;
}

// What the window shows below its menu bar: its web view, or the text of a label in its place.
std::string shown_in_window(const toolkit::Window& window) {
  WebKitWebView* view = toolkit::gtk::native_web_view(window);
  if (gtk_widget_get_visible(GTK_WIDGET(view))) return "view";
  GtkWidget* box = gtk_widget_get_parent(GTK_WIDGET(view));
  std::string text;
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  for (GList* child = children; child; child = child->next) {
    auto* widget = GTK_WIDGET(child->data);
    if (GTK_IS_LABEL(widget) && gtk_widget_get_visible(widget))
      text += gtk_label_get_text(GTK_LABEL(widget));
  }
  g_list_free(children);
  for (char& c : text) c = c == '\n' ? ' ' : c;
  return text;
}

void run_instruction(Probe& probe, const std::string& line) {
  std::string verb = line.substr(0, line.find(' '));
  std::string rest = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
  if (verb == "step") {
    probe.app.emit("probe-step", json::parse(rest));
  } else if (verb == "thread-emit") {
    std::string name = rest.substr(0, rest.find(' '));
    json payload = json::parse(rest.substr(rest.find(' ') + 1));
    std::optional<std::string> error;
    std::thread sender([&] { error = probe.app.emit(name, payload); });
    sender.join();
    say("EMITTED " + name + " " + (error ? *error : "ok"));
  } else if (verb == "flood") {
    std::size_t split = rest.find(' ');
    int count = std::stoi(rest.substr(0, split));
    json payload = {{"last", false},
                    {"fill", std::string(std::stoul(rest.substr(split + 1)), 'x')}};
    for (int sent = 1; sent <= count; ++sent) {
      payload["last"] = sent == count;
      probe.app.emit("probe-flood", payload);
    }
  } else if (verb == "menu-visible" || verb == "menu-state") {
    if (verb == "menu-visible") probe.window.set_menu_visible(rest == "1");
    GtkWidget* bar = toolkit::gtk::native_menu_bar(probe.window);
    say(std::string("MENU visible=") + (probe.window.is_menu_visible() ? "1" : "0") +
        " items=" + (bar ? menu_items(bar, "") : ""));
  } else if (verb == "activate") {
    GtkWidget* bar = toolkit::gtk::native_menu_bar(probe.window);
    GtkMenuItem* item = bar ? find_item(bar, rest) : nullptr;
    if (item) gtk_menu_item_activate(item);
    if (!item) say("NO-ITEM " + rest);
  } else if (verb == "where") {
    GtkWidget* bar = toolkit::gtk::native_menu_bar(probe.window);
    GtkMenuItem* item = bar ? find_item(bar, rest) : nullptr;
    int x = -1, y = -1;
    if (item) {
      GtkWidget* widget = GTK_WIDGET(item);
      gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget),
                                       gtk_widget_get_allocated_width(widget) / 2,
                                       gtk_widget_get_allocated_height(widget) / 2, &x, &y);
    }
    say("AT " + std::to_string(x) + " " + std::to_string(y));
  } else if (verb == "menu-open") {
    GtkWidget* bar = toolkit::gtk::native_menu_bar(probe.window);
    GtkMenuItem* item = bar ? find_item(bar, rest) : nullptr;
    GtkWidget* menu = item ? gtk_menu_item_get_submenu(item) : nullptr;
    say(std::string("OPEN ") + (menu && gtk_widget_get_mapped(menu) ? "1" : "0"));
  } else if (verb == "load") {
    webkit_web_view_load_uri(toolkit::gtk::native_web_view(probe.window), rest.c_str());
  } else if (verb == "download") {
    WebKitWebView* view = toolkit::gtk::native_web_view(probe.window);
    g_object_unref(webkit_web_view_download_uri(view, rest.c_str()));
  } else if (verb == "reload") {
    webkit_web_view_reload(toolkit::gtk::native_web_view(probe.window));
  } else if (verb == "go-back") {
    webkit_web_view_go_back(toolkit::gtk::native_web_view(probe.window));
  } else if (verb == "close") {
    probe.window.close();
  } else if (verb == "showing") {
    say("SHOWING " + shown_in_window(probe.window));
  }
}

gboolean on_input(GIOChannel*, GIOCondition, gpointer data) {
  auto& probe = *static_cast<Probe*>(data);
  char buffer[4096];
  ssize_t length = read(0, buffer, sizeof buffer);
  if (length > 0) probe.pending.append(buffer, static_cast<std::size_t>(length));
  for (auto end = probe.pending.find('\n'); end != std::string::npos;
       end = probe.pending.find('\n')) {
    std::string line = probe.pending.substr(0, end);
    probe.pending.erase(0, end + 1);
    if (!line.empty()) run_instruction(probe, line);
  }
  return length > 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

toolkit::Menu probe_menu() {
  return {{
      toolkit::submenu("Help", true,
                       {toolkit::command_item("how_to_use", "How to Use"),
                        toolkit::command_item("support_link", "Support", true, "Ctrl+U")}),
      toolkit::submenu("About", true, {toolkit::command_item("about_probe", "About Probe")}),
  }};
}

std::optional<Probe> running;  // lives as long as the process, once the setup step has run

void say_page_ended(const toolkit::AppHandle&, const std::string& label) {
  bool main_thread = g_main_context_is_owner(g_main_context_default());
  auto flag = [](bool on) { return on ? "1" : "0"; };
  toolkit::Window window = running ? running->window : toolkit::Window();
  say("PAGE-ENDED " + label + " main-thread=" + flag(main_thread) +
      " menu=" + flag(window.is_menu_visible()) + " above=" + flag(window.is_always_on_top()) +
      " resizable=" + flag(window.is_resizable()));
}

void say_exit_step() {
  say(std::string("EXIT-STEP windows-gone=") +
      (running && running->window.is_visible() ? "0" : "1"));
}

std::optional<std::string> setup_probe(toolkit::App& app) {
  if (std::getenv("PROBE_SETUP_FAIL")) return "the probe's setup step fails on request";
  if (auto error = app.set_app_menu(probe_menu())) return error;
  running.emplace(Probe{app.handle(), *app.window("main"), {}});
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP), on_input, &*running);
  g_io_channel_unref(input);
  WebKitWebView* view = toolkit::gtk::native_web_view(running->window);
  g_signal_add_emission_hook(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0,
                             on_policy_asked, nullptr, nullptr);
  g_signal_add_emission_hook(g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW), 0,
                             on_context_menu_asked, nullptr, nullptr);
  g_signal_add_emission_hook(g_signal_lookup("download-started", WEBKIT_TYPE_WEB_CONTEXT), 0,
                             on_download_started, nullptr, nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  bool devtools = webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view));
  say(std::string("SETTINGS devtools=") + (devtools ? "1" : "0"));
  return std::nullopt;
}

}  // namespace

int main() {
  toolkit::Builder builder;
  builder.command_handler(handle_command)
      .setup(setup_probe)
      .add_menu_handler([](const toolkit::AppHandle&, const toolkit::MenuEvent& event) {
        bool main_thread = g_main_context_is_owner(g_main_context_default());
        say("MENU-EVENT " + event.id + " main-thread=" + (main_thread ? "1" : "0"));
      })
      .on_page_ended(say_page_ended)
      .on_exit(say_exit_step);
  std::string error = builder.run(probe_config());
  std::fprintf(stderr, "the probe could not run: %s\n", error.c_str());
  return 101;
}
