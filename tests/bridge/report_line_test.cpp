#include <gtest/gtest.h>

#include "support/report_cases.h"

namespace {

class ReportLine : public testing::TestWithParam<bridge_test::ReportCase> {};

TEST_P(ReportLine, AsksWhatTheReportSays) {
  const bridge_test::ReportCase& c = GetParam();
  EXPECT_EQ(bridge::interpret_report_line(c.line), c.expected) << testing::PrintToString(c.line);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportLine, testing::ValuesIn(bridge_test::report_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
