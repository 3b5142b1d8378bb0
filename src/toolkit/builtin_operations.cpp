#include "toolkit/builtin_operations.h"

#include <functional>
#include <limits>
#include <map>

namespace toolkit {
namespace {

using json = nlohmann::json;
using Operation = std::function<Answer(ArgReader&, OperationContext&)>;

Answer rejected(const ArgReader& args) {
  return {false, json(args.error())};
}
Answer done(json value = nullptr) {
  return {true, std::move(value)};
}

json size_json(PhysicalSize size) {
  return {{"width", size.width}, {"height", size.height}};
}
json position_json(PhysicalPosition position) {
  return {{"x", position.x}, {"y", position.y}};
}

// A window operation that takes one boolean "value".
Operation with_flag(void (Window::*set)(bool)) {
  return [set](ArgReader& args, OperationContext& context) {
    auto value = args.boolean("value");
    if (!value) return rejected(args);
    (context.window.*set)(*value);
    return done();
  };
}

template <class Result>
Operation query(Result (Window::*get)() const) {
  return [get](ArgReader&, OperationContext& context) { return done((context.window.*get)()); };
}

// A window operation that takes two numbers in logical pixels, which the window turns into ints.
Operation with_pair(const char* first, const char* second, void (Window::*set)(double, double)) {
  return [=](ArgReader& args, OperationContext& context) {
    constexpr std::int64_t kLow = std::numeric_limits<int>::min();
    constexpr std::int64_t kHigh = std::numeric_limits<int>::max();
    auto a = args.number_within(first, kLow, kHigh);
    auto b = args.number_within(second, kLow, kHigh);
    if (!a || !b) return rejected(args);
    (context.window.*set)(*a, *b);
    return done();
  };
}

Operation plain(void (Window::*act)()) {
  return [act](ArgReader&, OperationContext& context) {
    (context.window.*act)();
    return done();
  };
}

Answer listen(ArgReader& args, OperationContext& context) {
  auto event = args.string("event");
  auto handler = args.whole_number("handler");
  if (!event || !handler) return rejected(args);
  if (!is_valid_event_name(*event)) {
    return {false, "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."};
  }
  context.listeners.add(*handler, *event);
  return done(*handler);
}

Answer unlisten(ArgReader& args, OperationContext& context) {
  auto id = args.whole_number("eventId");
  if (!id) return rejected(args);
  context.listeners.remove(*id);
  return done();
}

Answer emit(ArgReader& args, OperationContext& context) {
  auto event = args.string("event");
  if (!event) return rejected(args);
  auto payload = args.value("payload").value_or(nullptr);
  if (auto error = context.app.emit(*event, payload)) return {false, json(*error)};
  return done();
}

const std::map<std::string_view, Operation>& operations() {
  static const std::map<std::string_view, Operation> table = {
      {"app.version",
       [](ArgReader&, OperationContext& c) { return done(c.config.version.to_string()); }},
      {"app.name", [](ArgReader&, OperationContext& c) { return done(c.config.product_name); }},
      {"app.identifier", [](ArgReader&, OperationContext& c) { return done(c.config.identifier); }},
      {"app.toolkit_version",
       [](ArgReader&, OperationContext&) { return done(std::string(kToolkitVersion)); }},
      {"event.listen", listen},
      {"event.unlisten", unlisten},
      {"event.emit", emit},
      {"window.set_always_on_top", with_flag(&Window::set_always_on_top)},
      {"window.set_fullscreen", with_flag(&Window::set_fullscreen)},
      {"window.set_simple_fullscreen", with_flag(&Window::set_simple_fullscreen)},
      {"window.set_resizable", with_flag(&Window::set_resizable)},
      {"window.center", plain(&Window::center)},
      {"window.close", plain(&Window::close)},
      {"window.minimize", plain(&Window::minimize)},
      {"window.maximize", plain(&Window::maximize)},
      {"window.set_size", with_pair("width", "height", &Window::set_size)},
      {"window.set_position", with_pair("x", "y", &Window::set_position)},
      {"window.set_title",
       [](ArgReader& args, OperationContext& c) {
         auto title = args.string("value");
         if (!title) return rejected(args);
         c.window.set_title(*title);
         return done();
       }},
      {"window.is_fullscreen", query(&Window::is_fullscreen)},
      {"window.is_always_on_top", query(&Window::is_always_on_top)},
      {"window.is_resizable", query(&Window::is_resizable)},
      {"window.is_visible", query(&Window::is_visible)},
      {"window.title", query(&Window::title)},
      {"window.scale_factor", query(&Window::scale_factor)},
      {"window.inner_size",
       [](ArgReader&, OperationContext& c) { return done(size_json(c.window.inner_size())); }},
      {"window.outer_size",
       [](ArgReader&, OperationContext& c) { return done(size_json(c.window.outer_size())); }},
      {"window.inner_position",
       [](ArgReader&, OperationContext& c) {
         return done(position_json(c.window.inner_position()));
       }},
      {"window.outer_position",
       [](ArgReader&, OperationContext& c) {
         return done(position_json(c.window.outer_position()));
       }},
  };
  return table;
}

}  // namespace

Answer run_operation(std::string_view operation, const Payload& payload,
                     OperationContext& context) {
  auto found = operations().find(operation);
  if (found == operations().end()) {
    return {false, json(std::string(operation) + " is not implemented by this toolkit")};
  }
  ArgReader args(payload, operation);
  return found->second(args, context);
}

}  // namespace toolkit
