/*
 * Shows a message in SDL's simple message box, after breaking long lines at a given number of
 * characters. WrapForBox splits the text at its own line breaks and passes each piece to WrapLine,
 * which appends to one shared output string.
 */
#include "engine/host/window/message_box.h"

#include <SDL.h>

#include <vector>

namespace engine {
namespace {

// UTF-8 bytes of the form 10xxxxxx belong to the character before them, so é counts as one column
// though it takes two bytes.
bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// One line of no line break, wrapped.
void WrapLine(const std::string& line, std::size_t columns, std::string* out) {
  std::size_t start = 0;
  while (start < line.size()) {
    // Byte offsets of the characters of the next `columns` characters.
    std::size_t end = start, count = 0;
    while (end < line.size() && count < columns) {
      ++end;
      while (end < line.size() && Continuation(static_cast<unsigned char>(line[end]))) ++end;
      ++count;
    }
    if (end >= line.size()) {
      out->append(line, start, std::string::npos);
      return;
    }
    // The search includes the character just past the limit: at 5 columns "hello world" breaks
    // after a full "hello".
    std::size_t cut = line.rfind(' ', end);
    std::size_t next = cut + 1;
    // A space at or before start would give an empty line, so a slash is tried next: at 5 columns
    // "ab/cdef" gives "ab/" and "cdef". Without one, the cut falls at the limit, between
    // characters.
    if (cut == std::string::npos || cut <= start) {
      cut = line.rfind('/', end - 1);
      if (cut == std::string::npos || cut <= start) cut = end - 1;
      next = ++cut;  // the '/' stays at the end of its line
    }
    out->append(line, start, cut - start);
    out->push_back('\n');
    start = next;
    while (start < line.size() && line[start] == ' ') ++start;
  }
}

}  // namespace

std::string WrapForBox(const std::string& text, std::size_t columns) {
  // With no columns WrapLine could not move forward and would loop for ever.
  if (columns == 0) return text;
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    WrapLine(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start), columns, &out);
    if (nl == std::string::npos) break;
    // Puts back the text's own break, so empty lines are kept.
    out.push_back('\n');
    start = nl + 1;
  }
  return out;
}

bool ShowMessageBox(BoxKind kind, const std::string& title, const std::string& message) {
  const Uint32 flags = kind == BoxKind::Error     ? SDL_MESSAGEBOX_ERROR
                      : kind == BoxKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                 : SDL_MESSAGEBOX_INFORMATION;
  return SDL_ShowSimpleMessageBox(flags, title.c_str(), WrapForBox(message).c_str(), nullptr) == 0;
}

}  // namespace engine
