// A message box's text is wrapped to fit a small screen: the system's
// simple message box grows as wide as its longest line.
#include "engine/host/window/message_box.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

std::size_t LongestLine(const std::string& text) {
  std::size_t longest = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::size_t chars = 0;
    for (const unsigned char c : line) chars += (c & 0xC0) != 0x80;
    longest = std::max(longest, chars);
  }
  return longest;
}

TEST(MessageBoxTest, TextIsWrappedAtSpacesThenSlashesAndNothingIsLost) {
  struct Case {
    const char* name;
    std::string text;
    std::string wrapped;  // at 20 columns
  } cases[] = {
      {"short", "It fits.", "It fits."},
      {"words", "Your settings file was ignored today", "Your settings file\nwas ignored today"},
      {"path", "cannot read /home/someone/.config/cattranslator/settings.json",
       "cannot read\n/home/someone/\n.config/\ncattranslator/\nsettings.json"},
      {"no break at all", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst\nuvwxyz"},
      {"kept breaks", "line one\nline two", "line one\nline two"},
      {"accents count once", "ção ção ção ção ção ção", "ção ção ção ção ção\nção"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string wrapped = engine::WrapForBox(c.text, 20);
    EXPECT_EQ(wrapped, c.wrapped);
    EXPECT_LE(LongestLine(wrapped), 20u);
  }
  // The real message, at the box's width.
  const std::string message =
      "Your settings file was ignored and the app uses its shipped settings: settings file "
      "/home/someone/.config/cattranslator/settings.json: line 1, column 13: malformed JSON: syntax error";
  EXPECT_LE(LongestLine(engine::WrapForBox(message)), 60u);
}

}  // namespace
