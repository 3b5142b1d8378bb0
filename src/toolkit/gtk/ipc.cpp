// Calls from the page script: the request key and the toolkit's grants are checked against what
// the web view reports, then the call runs one of the toolkit's operations or the program's
// command handler, on the main thread, and is answered exactly once.
#include <exception>

#include "toolkit/access.h"
#include "toolkit/builtin_operations.h"
#include "toolkit/gtk/main_loop.h"
#include "toolkit/gtk/state.h"
#include "toolkit/ipc_message.h"
#include "toolkit/operations.h"

namespace toolkit::gtk {
namespace {

struct ReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const {
    webkit_script_message_reply_unref(reply);
  }
};

// The page's pending reply and the script context it belongs to: main-thread objects, so the
// last reference, wherever it is dropped, releases them on the main loop.
struct PendingReply {
  std::unique_ptr<WebKitScriptMessageReply, ReplyUnref> reply;
  GObjectPtr<JSCContext> context;
};

std::shared_ptr<PendingReply> hold_reply(JSCValue* value, WebKitScriptMessageReply* reply) {
  auto pending = std::make_unique<PendingReply>();
  pending->reply.reset(webkit_script_message_reply_ref(reply));
  pending->context.reset(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
  return std::shared_ptr<PendingReply>(
      pending.release(), [](PendingReply* held) { on_main_loop([held] { delete held; }); });
}

// Answers the page's promise, from any thread; the page script turns the envelope into resolve
// or reject.
AnswerChannel channel_for(JSCValue* value, WebKitScriptMessageReply* reply) {
  std::shared_ptr<PendingReply> pending = hold_reply(value, reply);
  return [pending](Answer answer) {
    on_main_loop([pending, text = encode_answer(answer)] {
      GObjectPtr<JSCValue> result(jsc_value_new_string(pending->context.get(), text.c_str()));
      webkit_script_message_reply_return_value(pending->reply.get(), result.get());
    });
  };
}

std::shared_ptr<Window::Impl> shared_of(App::State& state, Window::Impl& window) {
  for (const auto& candidate : state.windows) {
    if (candidate.get() == &window) return candidate;
  }
  return nullptr;
}

void handle_call(Window::Impl& window, const std::string& text, AnswerChannel channel) {
  App::State& state = *window.app;
  auto call = parse_call(text);
  if (!call || call->key != state.request_key) {
    channel({false, "the request did not come from the toolkit's page interface"});
    return;
  }
  const char* uri = window.view ? webkit_web_view_get_uri(window.view) : nullptr;
  RequestSource source{uri ? uri : "", window.label};
  if (!find_operation(call->command)) {
    CommandRequest request(call->command, std::move(call->payload), *state.handle,
                           Window(shared_of(state, window)), std::move(channel));
    if (!is_local_origin(source.page_uri)) {
      return request.reject("Command " + request.name() + " not allowed from this page's origin");
    }
    bool handled = state.command_handler && state.command_handler(request);
    if (!handled) request.reject(command_not_found_text(request.name()));
    if (!request.answered()) request.reject("Command " + request.name() + " did not answer");
    return;
  }
  if (auto refusal = check_grant(state.config.grants, call->command, source)) {
    channel({false, *refusal});
    return;
  }
  OperationContext context{state.config, *state.handle, Window(shared_of(state, window)),
                           window.listeners};
  channel(run_operation(call->command, call->payload, context));
}

}  // namespace

gboolean on_script_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer data) {
  auto& window = *static_cast<Window::Impl*>(data);
  try {
    GCharPtr text(jsc_value_to_string(value));
    handle_call(window, text ? text.get() : "", channel_for(value, reply));
  } catch (const std::exception& error) {
    die(error.what());
  } catch (...) {
    die("a page command failed");
  }
  return TRUE;
}

void deliver_event(App::State& state, const std::string& event, const std::string& payload_json) {
  // Ordered, so the page sees the payload's members in the order the sender wrote them.
  auto payload = nlohmann::ordered_json::parse(payload_json, nullptr, false);
  for (const auto& window : state.windows) {
    if (!window->view) continue;
    auto ids = window->listeners.ids_for(event);
    if (ids.empty()) continue;
    nlohmann::ordered_json message = {{"event", event}, {"payload", payload}, {"ids", ids}};
    std::string text =
        message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "message", "s", text.c_str());
    webkit_web_view_call_async_javascript_function(
        window->view, "window.__SPARVEL_TOOLKIT__.dispatch(message);", -1,
        g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace toolkit::gtk
