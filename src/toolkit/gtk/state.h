// What the GTK backend keeps for the running application and each of its windows. Everything
// here belongs to the main thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/app.h"
#include "toolkit/document_gate.h"
#include "toolkit/gtk/gobject_ptr.h"
#include "toolkit/listeners.h"
#include "toolkit/navigation.h"
#include "toolkit/page_revival.h"

namespace toolkit {

struct Window::Impl {
  std::string label;
  WindowConfig config;          // what the window was created with
  App::State* app = nullptr;    // outlives every window
  GtkWindow* window = nullptr;  // null once the window is destroyed
  GtkBox* box = nullptr;
  GtkWidget* menu_bar = nullptr;  // null until a menu is installed
  GtkAccelGroup* accelerators = nullptr;
  WebKitWebView* view = nullptr;
  ListenerRegistry listeners;  // registered by the document showing now
  DocumentGate documents;
  PageRevival revival;          // how its page comes back after its web process ends
  gtk::GSourceId pending_load;  // the start page's next load after its web process ended
  GtkWidget* notice = nullptr;  // shown in the view's place once the window has given up
  bool menu_visible = true;
  bool resizable = true;  // the program's setting; full screen lifts it for a while
  bool always_on_top = false;
  bool fullscreen_state = false;  // as the window manager last reported it
  bool simple_fullscreen = false;
  // The frame's size before the window last went full screen: centring while the window manager
  // is still bringing it back must not centre the full-screen size.
  int frame_width_before_fullscreen = 0, frame_height_before_fullscreen = 0;
  struct Saved {
    bool decorated = true;
    int x = 0, y = 0, width = 0, height = 0;
  } before_simple_fullscreen;
};

struct App::State {
  Config config;
  CommandHandler command_handler;
  SetupStep setup;
  std::vector<MenuHandler> menu_handlers;
  std::vector<PageEndedHandler> page_ended_handlers;
  std::optional<AppHandle> handle;
  LocalOrigins origins;
  std::string request_key;
  bool automation = false;
  gtk::GObjectPtr<WebKitWebsiteDataManager> data_manager;
  gtk::GObjectPtr<WebKitWebContext> context;
  std::vector<std::shared_ptr<Window::Impl>> windows;
  std::optional<Menu> app_menu;
  int exit_code = 0;
  bool start_failed = false;
};

namespace gtk {

// Whether this program lets WebKitWebDriver drive it now. A program built without automation
// reads nothing and clears the web inspector's server variables, so no inspector port opens.
bool take_automation_request();
// Lets WebKitWebDriver's sessions drive the web context's main window.
void allow_automation(App::State& state);

// Creates the web context: data directory, the local origin's scheme, downloads refused,
// automation.
std::optional<std::string> create_web_context(App::State& state);
// Cancels every download of the context's views before anything is written.
void refuse_downloads(WebKitWebContext* context);

// The address a window's application path (e.g. "index.html") loads: from the development server
// in a development build, else from the local origin.
std::string start_address(const App::State& state, const std::string& url);
// Keeps the view on pages of the local origins and tells the window's document gate what shows;
// a document that replaces one that had shown ends that page.
void guard_navigation(Window::Impl& window);
// A window's page has ended: gives the window back the frame it was created with and runs the
// page-ended handlers.
void end_page(Window::Impl& window);
// Ends the window's page whenever its web process ends, then loads its start address again after
// a pause, or shows that the page cannot be shown once it has ended too often in a row.
void watch_web_process(Window::Impl& window);
// Takes the web view's navigation, download, save and new-window items out of its context menu.
void trim_context_menu(WebKitWebView* view);
// The toolkit takes file and link drops on the view itself; they never reach the page.
void take_drops(WebKitWebView* view);

// The type of the windows' web views: WebKit's, sized by the window alone.
GType web_view_type();

// Creates, shows and loads one window; answers an error text when it cannot.
std::optional<std::string> create_window(App::State& state, const WindowConfig& config);
// The shared handle of one of the application's windows.
std::shared_ptr<Window::Impl> shared_window(const App::State& state, const Window::Impl& window);

// What stops menu from becoming a native menu (ids, accelerators); nullopt when it can.
std::optional<std::string> check_menu(const Menu& menu);
// Builds the menu bar of one window from a checked menu, replacing the one it had.
void attach_menu(Window::Impl& window, const Menu& menu);

// Serves one request of the local origin from the page files.
void serve_page_request(WebKitURISchemeRequest* request, gpointer state);

// Handles a call from the page script of window.
gboolean on_script_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer window);

// Delivers an event to the listeners of every page; main thread.
void deliver_event(App::State& state, const std::string& event, const std::string& payload_json);

// The page script with this window's label, the run's key and the local origins filled in.
std::string page_script_for(const std::string& label, const std::string& key,
                            const LocalOrigins& origins);

// Ends the process from inside a callback after writing message to standard error.
[[noreturn]] void die(const std::string& message);

}  // namespace gtk
}  // namespace toolkit
