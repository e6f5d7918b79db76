#pragma once
// Text from outside (a downloaded catalogue, an ad server's answer) made
// safe for a log line.
#include <string>
#include <string_view>

namespace engine {

// text with each control character (below 0x20, and 0x7f) written as \xNN,
// so a newline in it cannot start a forged line of its own. Everything else,
// UTF-8 included, is kept as it is.
std::string EscapeForLog(std::string_view text);

// The trace's escapes: backslash, newline, carriage return and tab as \\,
// \n, \r and \t, other control characters as \xNN; one value, one line.
// QuoteForTrace also escapes double quotes and puts the text between them.
std::string EscapeForTrace(std::string_view text);
std::string QuoteForTrace(std::string_view text);

// A network library's message without the time it measured (" after 12
// ms"), so that a trace of the same failure is the same on every run.
std::string WithoutMeasuredTime(std::string text);

}  // namespace engine
