#include "engine/ui/sdl/text_cache.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/platform/application.h"
#include "engine/ui/sdl/cache_folder.h"

namespace engine::sdl_draw {
namespace {

constexpr std::int64_t kKeepTextFrames = 180;
constexpr std::int64_t kKeepFontFrames = 600;
// Texts after the first frame that go through the cache folder: a few
// screens' worth, so what a session shows again comes without a font, and
// texts that keep changing (counters, messages) churn the folder little.
constexpr int kLaterCachedTexts = 32;
constexpr const char* kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Texts of the first frame kept in the picture cache folder (cache_folder.h).
constexpr char kTextMagic[] = "cattranslator text 1\n";
// Applied on writing and on reading alike, so a damaged size field cannot ask for more than 16384
// * 16384 * 4 bytes.
constexpr unsigned kMaxTextSide = 16384;
constexpr const char* kFallbackBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::string Lower(std::string s) {
  // The cast matters because tolower is undefined for negative values, which bytes of non-ASCII
  // file names can be where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Only the column matters to the pixels. Top, Center and Bottom thus share one texture, and
// ScenePainter::TextRect applies the row when placing it.
int WrapAlign(Text::Align align) {
  switch (align) {
    case Text::Align::Top:
    case Text::Align::Center:
    case Text::Align::Bottom:
      return TTF_WRAPPED_ALIGN_CENTER;
    case Text::Align::TopRight:
    case Text::Align::Right:
    case Text::Align::BottomRight:
      return TTF_WRAPPED_ALIGN_RIGHT;
    default:
      return TTF_WRAPPED_ALIGN_LEFT;
  }
}

}  // namespace

TextCache::~TextCache() {
  for (auto& [k, t] : texts_) Release(t.tex);
  // Fonts must be closed while the library is still up, so this comes before TTF_Quit.
  for (auto& [k, f] : fonts_) TTF_CloseFont(f.font);
  if (ttf_ready_) TTF_Quit();
}

void TextCache::ResolveFonts() {
  fonts_resolved_ = true;
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::path(Application::AssetsDir()) / "fonts";
  std::vector<std::string> found;
  // With an error code passed in, a missing folder yields an empty loop instead of an exception,
  // and the fallbacks below take over.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_regular_file(ec) && Lower(entry.path().extension().string()) == ".ttf")
      found.push_back(entry.path().string());
  // Directory order is unspecified; sorting makes the first file of each style the same one on
  // every run.
  std::sort(found.begin(), found.end());
  for (const std::string& f : found) {
    const bool bold = Lower(std::filesystem::path(f).filename().string()).find("bold") != std::string::npos;
    std::string& slot = bold ? bold_path_ : regular_path_;
    if (slot.empty()) slot = f;
  }
  // The system's bold is taken only along with its regular. With a bundled regular and no bundled
  // bold, bold_path_ stays empty and Font thickens the regular one, so both styles keep the same
  // typeface.
  if (regular_path_.empty()) {
    regular_path_ = kFallbackFont;
    if (bold_path_.empty() && std::filesystem::exists(kFallbackBoldFont, ec)) bold_path_ = kFallbackBoldFont;
  }
}

TTF_Font* TextCache::Font(bool bold, int px) {
  // Initialisation is tried once; after a failure every later call returns null without trying
  // again.
  if (!ttf_tried_) {
    ttf_tried_ = true;
    ttf_ready_ = TTF_Init() == 0;
    if (!ttf_ready_) context_.WarnOnce(std::string("text cannot be drawn: ") + TTF_GetError());
  }
  if (!ttf_ready_) return nullptr;
  if (!fonts_resolved_) ResolveFonts();
  auto key = std::make_pair(bold, px);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) {
    it->second.last_used = frame_;
    return it->second.font;
  }
  // The bundled font of the style, then the other bundled one, then the
  // system's; a file that does not open (a corrupt one, say) is reported
  // once and passed over from then on, so text never vanishes while any
  // font is left.
  struct Candidate {
    std::string path;
    bool is_bold;
  };
  const Candidate candidates[] = {
      {bold ? bold_path_ : regular_path_, bold && !bold_path_.empty()},
      {bold ? regular_path_ : bold_path_, !bold && !bold_path_.empty()},
      {bold ? kFallbackBoldFont : kFallbackFont, bold},
      {bold ? kFallbackFont : kFallbackBoldFont, !bold},
  };
  for (const Candidate& c : candidates) {
    // The list can name one path twice, as when bold_path_ is empty; the second mention is skipped
    // here once the first has failed.
    if (c.path.empty() || broken_fonts_.contains(c.path)) continue;
    TTF_Font* font = TTF_OpenFont(c.path.c_str(), px);
    if (!font) {
      broken_fonts_.insert(c.path);
      context_.WarnOnce("font " + c.path + ": " + TTF_GetError() + "; drawing text with another font");
      continue;
    }
    // Bold is imitated only for a file that is not bold itself. Each style and size opens its own
    // TTF_Font, so this does not leak into regular text from the same file.
    if (bold && !c.is_bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    fonts_[key] = {font, frame_};
    return font;
  }
  context_.WarnOnce("no font could be opened: text is not drawn");
  return nullptr;
}

// White text; colour comes from the texture's colour modulation.
const Tex* TextCache::TextTexture(const std::string& text, bool bold, int px, int wrap_px, Text::Align align) {
  const int wrapped_align = WrapAlign(align);
  std::string key = std::to_string(px);
  key += bold ? 'b' : 'r';
  key += std::to_string(wrap_px);
  key += static_cast<char>('0' + wrapped_align);
  key += '|';
  key += text;
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.last_used = frame_;
    return it->second.tex.texture ? &it->second.tex : nullptr;
  }
  // The first frame's texts go through the folder, as the start waits for
  // them, and a bounded number of later ones (see kLaterCachedTexts).
  const bool through_folder = !folder_.empty() && (frame_ == 0 || later_texts_ < kLaterCachedTexts);
  if (through_folder && frame_ != 0) ++later_texts_;
  const std::string cache_key =
      through_folder ? CacheKey(text, bold, px, wrap_px, wrapped_align) : std::string();
  if (!cache_key.empty()) {
    TextTex cached;
    if (FromCache(cache_key, cached)) {
      cached.last_used = frame_;
      TextTex& entry = texts_[key] = cached;
      return &entry.tex;
    }
  }
  TTF_Font* font = Font(bold, px);
  TextTex& entry = texts_[key];
  entry.last_used = frame_;
  if (!font) return nullptr;
  TTF_SetFontWrappedAlign(font, wrapped_align);
  SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                        static_cast<Uint32>(wrap_px));
  if (!surface) return nullptr;  // nothing visible (blank text) or a bad string; drawn as nothing
  if (!cache_key.empty()) ToCache(cache_key, surface);
  entry.tex.texture = SDL_CreateTextureFromSurface(context_.renderer(), surface);
  entry.tex.w = surface->w;
  entry.tex.h = surface->h;
  entry.tex.id = context_.NextId();
  SDL_FreeSurface(surface);
  if (!entry.tex.texture) {
    context_.WarnOnce(std::string("text texture: ") + SDL_GetError());
    entry.tex = {};
    return nullptr;
  }
  SDL_SetTextureBlendMode(entry.tex.texture, SDL_BLENDMODE_BLEND);
  return &entry.tex;
}

// The text's key names everything its pixels depend on: the font file the
// style starts with (its path, size and modification time), the style,
// pixel size, wrap width and alignment, the font library's version (the
// one built against: asking the library would open it, which a start whose
// texts are all cached never does) and the string. A font file that fails
// and is passed over changes nothing here: the fallback it leads to is the
// same for the same file.
std::string TextCache::CacheKey(const std::string& text, bool bold, int px, int wrap_px, int wrapped_align) {
  if (!fonts_resolved_) ResolveFonts();
  const std::string& path = bold && !bold_path_.empty() ? bold_path_ : regular_path_;
  auto file = font_files_.find(path);
  if (file == font_files_.end()) {
    // Looked at once per renderer, not once per text.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return {};
    const auto mtime = std::filesystem::last_write_time(path, ec);
    if (ec) return {};
    file = font_files_
               .emplace(path, path + "|" + std::to_string(size) + "|" + std::to_string(mtime.time_since_epoch().count()))
               .first;
  }
  SDL_version ttf{};
  SDL_TTF_VERSION(&ttf);
  return file->second + "|" + (bold ? "bold" : "regular") + "|" + std::to_string(px) + "px|wrap " +
         std::to_string(wrap_px) + "|align " + std::to_string(wrapped_align) + "|ttf " + std::to_string(ttf.major) +
         "." + std::to_string(ttf.minor) + "." + std::to_string(ttf.patch) + "|" + text;
}

// The surface as the font library made it, so the texture made from it is
// the one a fresh render makes.
bool TextCache::FromCache(const std::string& key, TextTex& entry) {
  unsigned uw = 0, uh = 0;
  const auto size_of = [&uw, &uh](const std::string& extra) { return PixelSizeOf(extra, kMaxTextSide, &uw, &uh); };
  CacheEntry cached;
  if (!cached.Open(folder_, kTextMagic, key, kPixelSizeTextLength, size_of)) return false;
  const int w = static_cast<int>(uw), h = static_cast<int>(uh);
  // Only read: the texture copies the pixels.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(cached.pixels()), w, h, 32, w * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;
  entry.tex.texture = SDL_CreateTextureFromSurface(context_.renderer(), surface);
  SDL_FreeSurface(surface);
  if (!entry.tex.texture) {
    entry.tex = {};
    return false;
  }
  entry.tex.w = w;
  entry.tex.h = h;
  entry.tex.id = context_.NextId();
  SDL_SetTextureBlendMode(entry.tex.texture, SDL_BLENDMODE_BLEND);
  return true;
}

void TextCache::ToCache(const std::string& key, SDL_Surface* surface) {
  if (surface->format->format != SDL_PIXELFORMAT_ARGB8888 || surface->w <= 0 || surface->h <= 0 ||
      static_cast<unsigned>(surface->w) > kMaxTextSide || static_cast<unsigned>(surface->h) > kMaxTextSide)
    return;
  std::vector<char> bytes(static_cast<std::size_t>(surface->w) * surface->h * 4);
  if (SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                        SDL_PIXELFORMAT_ARGB8888, bytes.data(), surface->w * 4) != 0)
    return;
  WriteCacheEntry(folder_, kTextMagic, key,
                  PixelSizeText(static_cast<unsigned>(surface->w), static_cast<unsigned>(surface->h)), bytes.data(),
                  bytes.size());
}

int TextCache::LineHeight(TTF_Font* font) { return TTF_FontHeight(font); }

int TextCache::LineSkip(TTF_Font* font) { return TTF_FontLineSkip(font); }

// Repeats the wrapping by measurement to find the line count and the last line's width, where
// DrawField puts the caret. Empty text gives one line of width 0, and "ab\n" gives two lines with
// width 0, so the caret moves down after a newline.
std::pair<int, int> TextCache::LastLine(TTF_Font* font, const std::string& text, int wrap_px) {
  auto width = [&](const std::string& s) {
    int w = 0, h = 0;
    if (s.empty() || TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
    return w;
  };
  int lines = 0;
  std::string line;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    const std::string paragraph = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    ++lines;
    line.clear();
    std::size_t i = 0;
    while (i < paragraph.size()) {
      const std::size_t sp = paragraph.find(' ', i);
      // A word keeps its trailing space, so a space just typed widens the line and moves the
      // caret.
      const std::string word = paragraph.substr(i, sp == std::string::npos ? std::string::npos : sp - i + 1);
      i = sp == std::string::npos ? paragraph.size() : sp + 1;
      std::string candidate = line + word;
      // A word wider than the column is still accepted on an empty line, as the loop below cuts
      // it.
      if (wrap_px <= 0 || width(candidate) <= wrap_px || line.empty()) {
        line = candidate;
      } else {
        ++lines;
        line = word;
      }
      // With 10 px characters and a wrap of 100, a 25-character word is cut after 10 and 20,
      // leaving 5 characters of width 50 on the third line.
      while (wrap_px > 0 && width(line) > wrap_px) {
        int fits = 0, count = 0;
        // When not even one character fits, stopping here avoids an endless loop.
        if (TTF_MeasureUTF8(font, line.c_str(), wrap_px, &fits, &count) != 0 || count <= 0) break;
        std::size_t bytes = 0;
        // `count` is in characters but the string is cut in bytes, so each step also takes the
        // UTF-8 continuation bytes (10xxxxxx) that follow.
        for (int n = 0; bytes < line.size() && n < count; ++n) {
          ++bytes;
          while (bytes < line.size() && (static_cast<unsigned char>(line[bytes]) & 0xC0) == 0x80) ++bytes;
        }
        if (bytes >= line.size()) break;
        line = line.substr(bytes);
        ++lines;
      }
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return {lines, width(line)};
}

void TextCache::Sweep() {
  for (auto it = texts_.begin(); it != texts_.end();) {
    // Anything used in the current frame has age 0 and stays.
    if (frame_ - it->second.last_used > kKeepTextFrames) {
      Release(it->second.tex);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = fonts_.begin(); it != fonts_.end();) {
    // Finding a finished texture does not refresh its font, so a font may close while textures
    // rendered from it live on; Font reopens it when needed.
    if (frame_ - it->second.last_used > kKeepFontFrames) {
      TTF_CloseFont(it->second.font);
      it = fonts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine::sdl_draw
