#pragma once
// Messages for JSON syntax errors in files the engine reads.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// "line L, column C: malformed JSON: <what went wrong>" for a parser error
// at position (characters read, as the parser reports it) in text.
// parser_message is the parser's own message; its prefix and the text it
// last read (which may be a secret) are left out. id 406 (a number out of
// range) is described without the number.
std::string JsonSyntaxMessage(std::string_view text, std::size_t position,
                              std::string_view parser_message, int id);

// "line L, column C: a NUL byte; ..." for the first NUL byte in text, or ""
// when there is none. The parser takes a NUL for the end of the text and
// would call such a file merely cut short.
std::string NulByteMessage(std::string_view text);

// key quoted for a message, with quotes, backslashes and control characters
// escaped so a hostile file cannot forge a log line.
std::string QuoteForMessage(std::string_view key);

}  // namespace engine
