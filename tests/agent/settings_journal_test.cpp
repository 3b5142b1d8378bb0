// The settings journal's text, and what an agent puts back from a journal an earlier one left.
#include "agent/settings_journal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agent/journal_aside.h"
#include "agent/settings_recovery.h"
#include "agent/system_guard.h"
#include "common/fatal.h"
#include "fake_os.h"

namespace {

using agent::PowerPair;
using agent::SavedMute;
using agent::SavedPower;
using agent::SettingsJournal;
using Calls = std::vector<std::string>;

const SettingsJournal kFull{
    SavedPower{fake_os::kBalanced, PowerPair{3, 1}, PowerPair{1, 1}, PowerPair{1, 2}}, true,
    SavedMute{"speakers", false}};

TEST(SettingsJournal, TextReadsBackToTheSameJournal) {
  SettingsJournal lid_unreadable = kFull;
  lid_unreadable.power->lid.reset();
  for (const SettingsJournal& journal :
       {kFull, SettingsJournal{}, SettingsJournal{std::nullopt, false, std::nullopt},
        lid_unreadable}) {
    const std::string text = agent::journal_text(journal);
    EXPECT_EQ(agent::parse_journal(text), journal) << text;
  }
  EXPECT_EQ(agent::journal_text(SettingsJournal{std::nullopt, true, SavedMute{"a\"b", true}}),
            R"({"beep":true,"mute":{"endpoint":"a\"b","muted":true}})");
}

TEST(SettingsJournal, GuidsAreWrittenInRegistrySpellingAndReadOnlyInIt) {
  EXPECT_EQ(agent::guid_text(os::GUID_LIDCLOSE_ACTION), "{5CA83367-6E45-459F-A27B-476B1D01C936}");
  EXPECT_EQ(agent::guid_from_text("{5ca83367-6e45-459f-a27b-476b1d01c936}"),
            os::GUID_LIDCLOSE_ACTION);
  for (const char* text :
       {"5CA83367-6E45-459F-A27B-476B1D01C936", "{5CA83367-6E45-459F-A27B-476B1D01C93}",
        "{5CA83367-6E45-459F-A27B-476B1D01C9361}", "{5CA83367+6E45-459F-A27B-476B1D01C936}",
        "{5CA8336G-6E45-459F-A27B-476B1D01C936}", ""})
    EXPECT_EQ(agent::guid_from_text(text), std::nullopt) << text;
}

TEST(SettingsJournal, TextThatIsNoJournalIsRefused) {
  const std::string scheme = agent::guid_text(fake_os::kBalanced);
  const std::string lid = agent::guid_text(os::GUID_LIDCLOSE_ACTION);
  const std::string setting = R"({"setting":")" + lid + R"(","ac":1,"dc":2})";
  for (const std::string& text : std::vector<std::string>{
           "", "not json", "[]", "null", R"({"beep":"yes"})", R"({"beep":true} x)",
           R"({"mute":{"endpoint":7,"muted":true}})", R"({"mute":{"endpoint":"s"}})",
           R"({"power":{"settings":[]}})", R"({"power":{"scheme":")" + scheme + R"("}})",
           R"({"power":{"scheme":"x","settings":[]}})",
           R"({"power":{"scheme":")" + scheme + R"(","settings":[)" + setting + "," + setting +
               "]}}",
           R"({"power":{"scheme":")" + scheme + R"(","settings":[{"setting":")" + scheme +
               R"(","ac":1,"dc":2}]}})",
           R"({"power":{"scheme":")" + scheme + R"(","settings":[{"setting":")" + lid +
               R"(","ac":-1,"dc":2}]}})",
           R"({"power":{"scheme":")" + scheme + R"(","settings":[{"setting":")" + lid +
               R"(","ac":4294967296,"dc":2}]}})",
           // Out of the actions Windows defines: 4 (turn off the display) is the last.
           R"({"power":{"scheme":")" + scheme + R"(","settings":[{"setting":")" + lid +
               R"(","ac":4294967295,"dc":2}]}})",
           R"({"power":{"scheme":")" + scheme + R"(","settings":[{"setting":")" + lid +
               R"(","ac":1,"dc":5}]}})",
           R"({"mute":{"endpoint":"","muted":true}})"})
    EXPECT_EQ(agent::parse_journal(text), std::nullopt) << text;
  EXPECT_EQ(agent::parse_journal(R"({"beep":false,"later":{"x":1}})"),
            (SettingsJournal{std::nullopt, false, std::nullopt}));
  EXPECT_EQ(
      agent::parse_journal(R"({"power":{"scheme":")" + scheme + R"(","settings":[{"setting":")" +
                           lid + R"(","ac":4,"dc":0}]}})"),
      (SettingsJournal{SavedPower{fake_os::kBalanced, std::nullopt, std::nullopt, PowerPair{4, 0}},
                       std::nullopt, std::nullopt}));
}

// A desk as a killed agent leaves it: every journalled value still at what the lock set.
fake_os::Desk left_by_a_killed_agent() {
  fake_os::Desk desk;
  desk.power["balanced/power"] = {0, 0};
  desk.power["balanced/sleep"] = {0, 0};
  desk.power["balanced/lid"] = {0, 0};
  desk.beep = false;
  desk.system_sounds["speakers"] = true;
  desk.journal = agent::journal_text(kFull);
  return desk;
}

// The journal of left_by_a_killed_agent(), with blanks after it up to size bytes: still JSON, and
// still a journal, but only up to the bound.
std::string padded_journal(std::size_t size) {
  std::string text = agent::journal_text(kFull);
  text.resize(size, ' ');
  return text;
}

struct RecoveryCase {
  const char* name;
  std::function<void(fake_os::Desk&)> arrange;
  std::function<void(const fake_os::Desk&)> check;
  const char* set_aside_because = nullptr;  // what the message says, when it is set aside
};

void PrintTo(const RecoveryCase& c, std::ostream* out) {
  *out << c.name;
}

class Recovery : public testing::TestWithParam<RecoveryCase> {};

TEST_P(Recovery, PutsBackOnlyWhatStillHoldsTheLocksValues) {
  fake_os::Desk desk = left_by_a_killed_agent();
  GetParam().arrange(desk);
  const std::optional<std::string> journal = desk.journal;
  fake_os::reset(desk);
  testing::internal::CaptureStderr();
  agent::recover_settings_journal();
  const std::string error = testing::internal::GetCapturedStderr();
  const fake_os::Desk after = fake_os::snapshot();
  GetParam().check(after);
  EXPECT_EQ(after.journal, std::nullopt);
  if (GetParam().set_aside_because) {
    EXPECT_EQ(after.journals_aside,
              (std::map<std::string, std::string>{{"settings-journal.unusable.1.json", *journal}}));
    EXPECT_EQ(error, std::string("sparvel-hook: the settings journal /fake/settings-journal.json "
                                 "cannot be used (") +
                         GetParam().set_aside_because +
                         "); moved aside to /fake/settings-journal.unusable.1.json; nothing in it "
                         "was put back\n");
  } else {
    EXPECT_EQ(after.journals_aside.size(), 0u);
    EXPECT_EQ(error, "");
  }
}

void expect_all_back(const fake_os::Desk& after) {
  EXPECT_EQ(after.power.at("balanced/power"), (fake_os::PowerCell{3, 1}));
  EXPECT_EQ(after.power.at("balanced/sleep"), (fake_os::PowerCell{1, 1}));
  EXPECT_EQ(after.power.at("balanced/lid"), (fake_os::PowerCell{1, 2}));
  EXPECT_TRUE(after.beep);
  EXPECT_FALSE(after.system_sounds.at("speakers"));
  EXPECT_EQ(after.calls.back(), "remove_settings_journal");
  EXPECT_EQ(std::count(after.calls.begin(), after.calls.end(), "set_active_scheme balanced"), 1);
}

void expect_nothing_back(const fake_os::Desk& after) {
  EXPECT_EQ(after.power.at("balanced/lid"), (fake_os::PowerCell{0, 0}));
  EXPECT_FALSE(after.beep);
  EXPECT_TRUE(after.system_sounds.at("speakers"));
  EXPECT_EQ(after.calls, (Calls{"read_settings_journal", "set_aside_journal_names",
                                "move_settings_journal_aside settings-journal.unusable.1.json"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Recovery,
    testing::Values(
        RecoveryCase{"everything_as_the_lock_left_it", [](fake_os::Desk&) {}, expect_all_back},
        RecoveryCase{"journal_at_the_size_bound",
                     [](fake_os::Desk& d) { d.journal = padded_journal(agent::kJournalLimit); },
                     expect_all_back},
        RecoveryCase{"journal_readable_after_a_moment",
                     [](fake_os::Desk& d) { d.journal_unreadable_reads = 3; }, expect_all_back},
        RecoveryCase{"values_someone_changed_since",
                     [](fake_os::Desk& d) {
                       d.power["balanced/lid"].ac = 3;
                       d.system_sounds["speakers"] = false;
                       d.beep = true;
                     },
                     [](const fake_os::Desk& after) {
                       EXPECT_EQ(after.power.at("balanced/lid"), (fake_os::PowerCell{3, 2}));
                       EXPECT_EQ(after.power.at("balanced/power"), (fake_os::PowerCell{3, 1}));
                       for (const std::string& call : after.calls) {
                         EXPECT_EQ(call.rfind("set_beep", 0), std::string::npos) << call;
                         EXPECT_EQ(call.rfind("set_system_sounds_mute", 0), std::string::npos)
                             << call;
                       }
                     }},
        RecoveryCase{"another_scheme_chosen_since",
                     [](fake_os::Desk& d) { d.active_scheme = fake_os::kSaver; },
                     [](const fake_os::Desk& after) {
                       EXPECT_EQ(after.power.at("balanced/power"), (fake_os::PowerCell{3, 1}));
                       EXPECT_EQ(after.active_scheme, fake_os::kSaver);
                     }},
        RecoveryCase{"no_scheme_to_be_had", [](fake_os::Desk& d) { d.active_scheme.reset(); },
                     [](const fake_os::Desk& after) {
                       EXPECT_EQ(after.power.at("balanced/power"), (fake_os::PowerCell{0, 0}));
                       for (const std::string& call : after.calls)
                         EXPECT_EQ(call.find("_ac "), std::string::npos) << call;
                       EXPECT_TRUE(after.beep);
                     }},
        RecoveryCase{
            "journalled_endpoint_gone",
            [](fake_os::Desk& d) {
              d.system_sounds = {{"headset", true}};
              d.default_endpoint = "headset";
            },
            [](const fake_os::Desk& after) {
              EXPECT_EQ(after.system_sounds, (std::map<std::string, bool>{{"headset", true}}));
              EXPECT_TRUE(after.beep);
            }},
        RecoveryCase{
            "beep_that_cannot_be_read_now", [](fake_os::Desk& d) { d.beep_read_fails = true; },
            [](const fake_os::Desk& after) {
              EXPECT_FALSE(after.beep);
              EXPECT_EQ(std::count(after.calls.begin(), after.calls.end(), "set_beep true"), 0);
              EXPECT_EQ(after.power.at("balanced/power"), (fake_os::PowerCell{3, 1}));
            }},
        RecoveryCase{"journal_that_is_no_journal",
                     [](fake_os::Desk& d) { d.journal = R"({"beep":"on"})"; }, expect_nothing_back,
                     "it is not a settings journal"},
        RecoveryCase{"journal_with_a_value_out_of_range",
                     [](fake_os::Desk& d) {
                       d.journal = R"({"beep":true,"power":{"scheme":")" +
                                   agent::guid_text(fake_os::kBalanced) +
                                   R"(","settings":[{"setting":")" +
                                   agent::guid_text(os::GUID_POWERBUTTON_ACTION) +
                                   R"(","ac":4294967295,"dc":1}]}})";
                     },
                     expect_nothing_back, "it is not a settings journal"},
        RecoveryCase{"journal_larger_than_the_bound",
                     [](fake_os::Desk& d) { d.journal = padded_journal(agent::kJournalLimit + 1); },
                     expect_nothing_back, "it is larger than 65536 bytes"},
        RecoveryCase{"journal_that_is_no_regular_file",
                     [](fake_os::Desk& d) { d.journal_not_regular = true; }, expect_nothing_back,
                     "not a regular file"}),
    [](const testing::TestParamInfo<RecoveryCase>& info) { return std::string(info.param.name); });

TEST(Recovery, AJournalThatStaysUnreadableRefusesTheStartAndIsKept) {
  fake_os::Desk desk = left_by_a_killed_agent();
  desk.journal_unreadable_reads = 1000;
  fake_os::reset(desk);
  try {
    agent::recover_settings_journal();
    ADD_FAILURE() << "the start went on";
  } catch (const common::FatalError& error) {
    EXPECT_STREQ(error.what(),
                 "sparvel-hook: the settings journal /fake/settings-journal.json cannot be read "
                 "(Permission denied); it is kept for a later start to put back, and the lock is "
                 "refused");
  }
  const fake_os::Desk after = fake_os::snapshot();
  EXPECT_EQ(after.journal, desk.journal);
  EXPECT_EQ(after.journals_aside.size(), 0u);
  // Tried again, and never written to or acted on.
  EXPECT_GT(std::count(after.calls.begin(), after.calls.end(), "read_settings_journal"), 1);
  EXPECT_EQ(std::count(after.calls.begin(), after.calls.end(), "read_settings_journal"),
            static_cast<std::ptrdiff_t>(after.calls.size()));
}

TEST(Recovery, AJournalSetAsideTakesTheNextNumberAndOnlyTheLastFewAreKept) {
  fake_os::Desk desk = left_by_a_killed_agent();
  desk.journal = "not json";
  for (int n = 2; n <= 6; ++n) desk.journals_aside[agent::aside_name(n)] = "older";
  // Names this agent never writes are not its to count or remove.
  for (const char* other : {"settings-journal.unusable.json", "settings-journal.unusable.07.json",
                            "settings-journal.unusable.9x.json"})
    desk.journals_aside[other] = "other";
  fake_os::reset(desk);
  testing::internal::CaptureStderr();
  agent::recover_settings_journal();
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "moved aside to /fake/settings-journal.unusable.7.json"),
            std::string::npos);
  std::vector<std::string> kept;
  for (const auto& [name, text] : fake_os::snapshot().journals_aside) kept.push_back(name);
  EXPECT_EQ(kept, (std::vector<std::string>{
                      "settings-journal.unusable.07.json", "settings-journal.unusable.3.json",
                      "settings-journal.unusable.4.json", "settings-journal.unusable.5.json",
                      "settings-journal.unusable.6.json", "settings-journal.unusable.7.json",
                      "settings-journal.unusable.9x.json", "settings-journal.unusable.json"}));
  EXPECT_EQ(fake_os::snapshot().journals_aside.at("settings-journal.unusable.7.json"), "not json");
}

// A name at the highest number (no count of the agent's reaches it, so someone placed it there):
// the journals set aside are numbered again in their order, and the new one follows them.
TEST(Recovery, ASetAsideNameAtTheHighestNumberLeavesTheNumberingWorking) {
  fake_os::Desk desk = left_by_a_killed_agent();
  desk.journal = "not json";
  desk.journals_aside = {{agent::aside_name(3), "third"}, {agent::aside_name(4294967295), "top"}};
  fake_os::reset(desk);
  testing::internal::CaptureStderr();
  agent::recover_settings_journal();
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "moved aside to /fake/settings-journal.unusable.3.json"),
            std::string::npos);
  EXPECT_EQ(fake_os::snapshot().journals_aside,
            (std::map<std::string, std::string>{{agent::aside_name(1), "third"},
                                                {agent::aside_name(2), "top"},
                                                {agent::aside_name(3), "not json"}}));
}

// One that cannot be moved aside, after its tries, is removed so that the next start gets past it.
TEST(Recovery, AJournalThatCannotBeMovedAsideIsRemoved) {
  fake_os::Desk desk = left_by_a_killed_agent();
  desk.journal = "not json";
  desk.journal_immovable = true;
  fake_os::reset(desk);
  testing::internal::CaptureStderr();
  agent::recover_settings_journal();
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "(it is not a settings journal); it could not be moved aside and was removed"),
            std::string::npos);
  const fake_os::Desk after = fake_os::snapshot();
  EXPECT_EQ(after.journal, std::nullopt);
  EXPECT_EQ(std::count(after.calls.begin(), after.calls.end(),
                       "move_settings_journal_aside settings-journal.unusable.1.json"),
            1 + agent::kJournalReadRetries);
  EXPECT_EQ(after.calls.back(), "discard_settings_journal");
}

TEST(Recovery, WithoutAJournalNothingIsReadOrChanged) {
  fake_os::reset(fake_os::desk_with_power());
  agent::recover_settings_journal();
  EXPECT_EQ(fake_os::snapshot().calls, Calls{"read_settings_journal"});
}

class Journalling : public testing::Test {
 protected:
  Journalling() { clear(); }
  ~Journalling() override { clear(); }
  static void clear() {
    fake_os::reset();
    agent::restore_changed_settings();
  }
};

TEST_F(Journalling, EachChangeIsJournalledWithEverythingSavedBeforeItIsMade) {
  fake_os::reset(fake_os::desk_with_power());
  agent::change_setting(agent::Setting::power);
  EXPECT_EQ(agent::parse_journal(*fake_os::snapshot().journal),
            (SettingsJournal{kFull.power, std::nullopt, std::nullopt}));
  agent::change_setting(agent::Setting::mute);
  agent::change_setting(agent::Setting::beep);
  EXPECT_EQ(agent::parse_journal(*fake_os::snapshot().journal), kFull);
  const Calls calls = fake_os::snapshot().calls;
  const auto before = [&](const char* first, const char* second) {
    const auto a = std::find(calls.begin(), calls.end(), first);
    const auto b = std::find(calls.begin(), calls.end(), second);
    return a != calls.end() && b != calls.end() && a < b;
  };
  EXPECT_TRUE(before("write_settings_journal", "write_ac balanced/power buttons 0"));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "write_settings_journal"), 3);
  EXPECT_EQ(*(std::find(calls.begin(), calls.end(), "set_system_sounds_mute speakers true") - 1),
            "write_settings_journal");
  EXPECT_EQ(*(std::find(calls.begin(), calls.end(), "set_beep false") - 1),
            "write_settings_journal");
}

}  // namespace
