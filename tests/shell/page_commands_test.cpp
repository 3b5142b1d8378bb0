// The router with no agent beside this test program: lock is refused with its cause, unlock
// answers as always, nothing is started.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "recording_launcher.h"
#include "shell/page_commands.h"

namespace {

struct Outcome {
  bool handled = false;
  std::optional<toolkit::Answer> answer;
};

// Routes one command and waits for its answer, which lock and unlock give later, from the
// bridge's worker; a command left unanswered shows as no answer.
Outcome route(const std::string& name, toolkit::Payload payload) {
  auto answered = std::make_shared<std::promise<toolkit::Answer>>();
  std::future<toolkit::Answer> answer = answered->get_future();
  Outcome outcome;
  {
    toolkit::CommandRequest request(
        name, std::move(payload),
        toolkit::AppHandle([](const std::string&, const std::string&) {}), toolkit::Window(),
        [answered](toolkit::Answer a) { answered->set_value(std::move(a)); });
    outcome.handled = shell::route_page_command(request);
  }
  const auto patience = outcome.handled ? std::chrono::seconds(60) : std::chrono::seconds(0);
  if (answer.wait_for(patience) == std::future_status::ready) outcome.answer = answer.get();
  return outcome;
}

toolkit::Payload json_payload(const char* text) {
  return toolkit::Payload{nlohmann::json::parse(text)};
}

toolkit::Payload bytes_payload() {
  return toolkit::Payload{std::vector<std::uint8_t>{1, 2, 3}};
}

struct CommandCase {
  std::string name;
  toolkit::Payload payload;
  bool ok;
  nlohmann::json answer;  // the resolved value, or the rejection text
};

void PrintTo(const CommandCase& c, std::ostream* out) {
  *out << c.name << ' ' << (c.payload.is_bytes() ? "bytes" : c.payload.json()->dump());
}

class RouterAnswers : public testing::TestWithParam<CommandCase> {};

TEST_P(RouterAnswers, AnswersOnceWithTheExpectedValue) {
  const CommandCase& c = GetParam();
  Outcome outcome = route(c.name, c.payload);
  ASSERT_TRUE(outcome.handled);
  ASSERT_TRUE(outcome.answer.has_value());
  EXPECT_EQ(outcome.answer->ok, c.ok);
  EXPECT_EQ(outcome.answer->value, c.answer);
}

const char* kNoAgent = "the agent could not be started";
const char* kUrlMissing =
    "invalid args `url` for command `open_url`: command open_url missing required key url";
const char* kVisibleMissing =
    "invalid args `visible` for command `set_menu_visible`: command set_menu_visible missing "
    "required key visible";

INSTANTIATE_TEST_SUITE_P(
    Cases, RouterAnswers,
    testing::Values(
        CommandCase{"lock", json_payload("{}"), false, kNoAgent},
        CommandCase{"lock", json_payload(R"({"app":1,"extra":[1]})"), false, kNoAgent},
        CommandCase{"lock", bytes_payload(), false, kNoAgent},
        CommandCase{"unlock", json_payload("{}"), true, nullptr},
        CommandCase{"open_url", json_payload(R"({"url":"https://example.org/"})"), true, nullptr},
        CommandCase{"open_url", json_payload(R"({"url":""})"), true, nullptr},
        CommandCase{"open_url", json_payload(R"({"url":"file:///etc/passwd"})"), true, nullptr},
        CommandCase{"open_url", json_payload("{}"), false, kUrlMissing},
        CommandCase{"open_url", json_payload(R"({"URL":"https://example.org/"})"), false,
                    kUrlMissing},
        CommandCase{"open_url", json_payload("[]"), false, kUrlMissing},
        CommandCase{"open_url", json_payload(R"({"url":5})"), false,
                    "invalid args `url` for command `open_url`: invalid type: integer `5`, "
                    "expected a string"},
        CommandCase{"open_url", json_payload(R"({"url":null})"), false,
                    "invalid args `url` for command `open_url`: invalid type: null, expected a "
                    "string"},
        CommandCase{"open_url", bytes_payload(), false,
                    "invalid args `url` for command `open_url`: command open_url expected a value "
                    "for key url but the IPC call used a bytes payload"},
        CommandCase{"set_menu_visible", json_payload(R"({"visible":false})"), true, nullptr},
        CommandCase{"set_menu_visible", json_payload(R"({"visible":true,"app":0})"), true, nullptr},
        CommandCase{"set_menu_visible", json_payload("{}"), false, kVisibleMissing},
        CommandCase{"set_menu_visible", json_payload(R"({"visible":"false"})"), false,
                    "invalid args `visible` for command `set_menu_visible`: invalid type: string "
                    "\"false\", expected a boolean"},
        CommandCase{"set_menu_visible", json_payload(R"({"visible":0})"), false,
                    "invalid args `visible` for command `set_menu_visible`: invalid type: integer "
                    "`0`, expected a boolean"},
        CommandCase{"set_menu_visible", bytes_payload(), false,
                    "invalid args `visible` for command `set_menu_visible`: command "
                    "set_menu_visible expected a value for key visible but the IPC call used a "
                    "bytes payload"},
        CommandCase{"open_accessibility_settings", json_payload("{}"), true, nullptr},
        CommandCase{"open_accessibility_settings", bytes_payload(), true, nullptr}));

TEST(Router, LeavesOtherNamesUnanswered) {
  for (const char* name : {"Lock", "LOCK", "lock ", " lock", "unlocked", "is_diag", "", "open"}) {
    Outcome outcome = route(name, json_payload("{}"));
    EXPECT_FALSE(outcome.handled) << '"' << name << '"';
    EXPECT_FALSE(outcome.answer.has_value()) << '"' << name << '"';
  }
}

TEST(Router, OpenUrlHandsOnlyWebAddressesToTheLauncher) {
  shell_test::launched_addresses().clear();
  route("open_url", json_payload(R"({"url":"https://sparvel.app/support#fn-lock-win"})"));
  route("open_url", json_payload(R"j({"url":"javascript:alert(1)"})j"));
  route("open_url", json_payload(R"({"url":"/etc/passwd"})"));
  route("open_url", json_payload(R"({"url":"https://a.example/\u0000x"})"));
  route("open_url", json_payload(R"({"url":7})"));
  EXPECT_EQ(shell_test::launched_addresses(),
            std::vector<std::string>{"https://sparvel.app/support#fn-lock-win"});
}

struct DiagCase {
  const char* value;  // nullptr: unset
  bool diag;
};

TEST(Router, IsDiagModeReadsTheVariableOnEveryCall) {
  const DiagCase cases[] = {{nullptr, false}, {"", false},   {"0", false},  {"true", false},
                            {"yes", false},   {"01", false}, {"1 ", false}, {" 1", false},
                            {"\xff", false},  {"1", true},   {"11", false}};
  for (const DiagCase& c : cases) {
    if (c.value) {
      setenv("SPARVEL_DIAG", c.value, 1);
    } else {
      unsetenv("SPARVEL_DIAG");
    }
    Outcome outcome = route("is_diag_mode", json_payload("{}"));
    ASSERT_TRUE(outcome.answer.has_value());
    EXPECT_TRUE(outcome.answer->ok);
    EXPECT_EQ(outcome.answer->value, nlohmann::json(c.diag)) << (c.value ? c.value : "(unset)");
  }
  unsetenv("SPARVEL_DIAG");
}

}  // namespace
