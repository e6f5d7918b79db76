/*
 * Checks a settings group end to end on a sample struct whose one Fields function ties members to
 * keys, defaults, ranges and help texts. Declare passes those fields to a Settings,
 * SetFromArgument changes values as a key=value argument would, and Read builds a typed struct
 * from what the Settings then holds. The tests declare first, then set, then read or ask for
 * Problems, and they index the declarations in the order in which Fields lists them.
 */
#include "engine/platform/setting_group.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using engine::SettingGroup;
using engine::Settings;

// A group of every kind of field, as a subsystem writes one.
struct Sample {
  std::string host;
  std::string password;
  int port = 0;
  std::int64_t max_bytes = 0;
  double latency = 0;
  bool fill = false;

  static void Fields(SettingGroup<Sample>& f) {
    f.Text(&Sample::host, "host", "example.invalid", "the server");
    f.Text(&Sample::password, "password", "[none]", "the account's password", true);
    f.Integer(&Sample::port, "port", 587, 1, 65535, "the server's port");
    // The default is 64 times 2^20, which Declared must render as the 67108864 expected below. The
    // upper bound of 10^12 is past what a 32-bit int holds, hence the 64-bit literals.
    f.Integer(&Sample::max_bytes, "max_bytes", std::int64_t{64} << 20, std::int64_t{1}, std::int64_t{1'000'000'000'000},
              "most bytes");
    f.Number(&Sample::latency, "latency", 0.05, 0, 3600, "seconds").RecordedAs([] { return std::string("as found"); });
    f.Flag(&Sample::fill, "fill", true, "requests fill");
  }
};

TEST(SettingGroupTest, OneFieldsFunctionDeclaresTheKeysAndReadsThemTyped) {
  Settings settings;
  SettingGroup<Sample>::Declare(settings);
  // The defaults as --help shows them, and each declaration's range and kind.
  const auto declared = settings.Declared();
  ASSERT_EQ(declared.size(), 6u);
  EXPECT_EQ(declared[0].default_value, "example.invalid");
  EXPECT_TRUE(declared[1].secret);
  EXPECT_EQ(declared[2].default_value, "587");
  EXPECT_EQ(declared[2].Expected(), "an integer from 1 to 65535");
  EXPECT_EQ(declared[3].default_value, "67108864");
  EXPECT_EQ(declared[4].default_value, "0.05");
  EXPECT_EQ(declared[4].kind, Settings::Kind::Number);
  ASSERT_TRUE(declared[4].recorded_as);
  EXPECT_EQ(declared[4].recorded_as(), "as found");
  EXPECT_FALSE(declared[0].recorded_as);
  EXPECT_EQ(declared[5].default_value, "true");
  EXPECT_TRUE(settings.Problems().empty());

  const Sample defaults = SettingGroup<Sample>::Read(settings);
  EXPECT_EQ(defaults.host, "example.invalid");
  EXPECT_EQ(defaults.port, 587);
  EXPECT_EQ(defaults.max_bytes, std::int64_t{64} << 20);
  EXPECT_DOUBLE_EQ(defaults.latency, 0.05);
  EXPECT_TRUE(defaults.fill);

  // Integers past an int's range read whole, not through a double.
  ASSERT_TRUE(settings.SetFromArgument("max_bytes=999999999999"));
  // A leading plus is accepted: +25 reads as 25.
  ASSERT_TRUE(settings.SetFromArgument("port=+25"));
  ASSERT_TRUE(settings.SetFromArgument("fill=off"));
  ASSERT_TRUE(settings.SetFromArgument("latency=2.5"));
  const Sample set = SettingGroup<Sample>::Read(settings);
  EXPECT_EQ(set.max_bytes, 999'999'999'999);
  EXPECT_EQ(set.port, 25);
  EXPECT_FALSE(set.fill);
  EXPECT_DOUBLE_EQ(set.latency, 2.5);
}

TEST(SettingGroupTest, AValueOutsideItsRangeIsAProblemAtStart) {
  Settings settings;
  SettingGroup<Sample>::Declare(settings);
  // Setting succeeds although 70000 is past the port's upper bound of 65535; the refusal shows up
  // in Problems instead.
  ASSERT_TRUE(settings.SetFromArgument("port=70000"));
  ASSERT_TRUE(settings.SetFromArgument("max_bytes=1.5"));
  const auto problems = settings.Problems();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0], "setting port: expected an integer from 1 to 65535, not \"70000\"");
  // 1.5 lies between the bounds but is no integer, so it gets the same message as a value out of
  // range.
  EXPECT_EQ(problems[1], "setting max_bytes: expected an integer from 1 to 1000000000000, not \"1.5\"");
}

}  // namespace
