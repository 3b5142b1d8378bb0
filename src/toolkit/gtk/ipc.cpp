// Messages from the page script: bounded in size, carrying the run's key, from the document
// showing in the window, and bounded in depth; then the toolkit's grants are checked for that
// document, and the call runs one of the toolkit's operations or the program's command handler,
// on the main thread, and is answered exactly once.
#include <exception>
#include <variant>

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

// A message of the page script: an introduction of the document showing now, answered with its
// token, or a call of that document.
void handle_message(Window::Impl& window, std::string_view text, AnswerChannel channel) {
  App::State& state = *window.app;
  auto message = read_message(text, state.request_key, window.documents);
  if (const auto* refusal = std::get_if<std::string>(&message)) {
    return channel({false, *refusal});
  }
  if (std::holds_alternative<Introduction>(message)) {
    if (auto token = window.documents.introduce()) return channel({true, *token});
    return channel({false, "the document is not the one showing in the window"});
  }
  auto& call = std::get<IncomingCall>(message);
  RequestSource source{call.local, window.label};
  Window handle(shared_window(state, window));
  if (!find_operation(call.command)) {
    CommandRequest request(std::move(call.command), std::move(call.payload), *state.handle,
                           std::move(handle), std::move(channel));
    if (!source.local_origin) {
      return request.reject("Command " + request.name() + " not allowed from this page's origin");
    }
    bool handled = state.command_handler && state.command_handler(request);
    if (!handled) request.reject(command_not_found_text(request.name()));
    if (!request.answered()) request.reject("Command " + request.name() + " did not answer");
    return;
  }
  if (auto refusal = check_grant(state.config.grants, call.command, source)) {
    return channel({false, *refusal});
  }
  OperationContext context{state.config, *state.handle, std::move(handle), window.listeners};
  channel(run_operation(call.command, call.payload, context));
}

}  // namespace

gboolean on_script_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer data) {
  auto& window = *static_cast<Window::Impl*>(data);
  try {
    AnswerChannel channel = channel_for(value, reply);
    // The page script sends text; anything else is refused before it is turned into any.
    if (!jsc_value_is_string(value)) {
      channel({false, "the request is not a call"});
      return TRUE;
    }
    GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
    gsize size = 0;
    const void* data = bytes ? g_bytes_get_data(bytes.get(), &size) : nullptr;
    std::string_view text = data ? std::string_view(static_cast<const char*>(data), size) : "";
    handle_message(window, text, std::move(channel));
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
    // The call only borrows its arguments: the dictionary is ours to sink and release.
    GVariantPtr dictionary(g_variant_ref_sink(g_variant_dict_end(&arguments)));
    webkit_web_view_call_async_javascript_function(
        window->view, "window.__SPARVEL_TOOLKIT__.dispatch(message);", -1, dictionary.get(),
        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace toolkit::gtk
