#pragma once
// Inside engine/ui/sdl only: text for SdlUiRenderer. Fonts are the assets'
// (assets/fonts/*.ttf, the first with "bold" in its name for bold text),
// else DejaVu Sans; a font file that does not open is reported once and
// passed over. A string at a pixel size, wrap width and alignment is made
// into a white texture once (the draw gives it its colour) and kept while
// it is drawn; text unused for 180 frames and fonts unused for 600 go at
// the next Sweep. With a cache folder, the texts of the renderer's first
// frame, and the first 32 texts it makes after that, are also kept there as
// pixels and read back by a later renderer instead of being made again: the
// start shows them at once, and a session that shows nothing new never
// opens a font (nor maps the font libraries).
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/ui/sdl/render_context.h"
#include "engine/ui/widgets.h"

typedef struct _TTF_Font TTF_Font;

namespace engine::sdl_draw {

class TextCache {
public:
  explicit TextCache(RenderContext& context) : context_(context) {}
  // Closes the fonts, and the font library when it was started.
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The frame now being listed: what is used counts as used in it. The
  // first frame listed is frame 0.
  void SetFrame(std::int64_t frame) { frame_ = frame; }
  // The picture cache folder (SdlUiRenderer::SetPictureCache); empty: none.
  void SetFolder(std::string folder) { folder_ = std::move(folder); }

  // The font of that style at px pixels; null when none can be opened
  // (logged once). Starts the font library on first use.
  TTF_Font* Font(bool bold, int px);

  // `text` as white pixels at px, wrapped at wrap_px (0: not wrapped), its
  // lines aligned as `align` puts them side to side. Null for blank text,
  // a string the font library refuses or no font.
  const Tex* TextTexture(const std::string& text, bool bold, int px, int wrap_px, Text::Align align);

  // The height of a line of the font, and the distance from one line to the
  // next, in pixels.
  static int LineHeight(TTF_Font* font);
  static int LineSkip(TTF_Font* font);

  // Lines and the width of the last line of `text` wrapped at wrap_px, as the
  // caret needs them (approximates the font library's wrapping: at spaces,
  // else inside a word too long for a line).
  static std::pair<int, int> LastLine(TTF_Font* font, const std::string& text, int wrap_px);

  // Drops texts and fonts unused for a while (see above).
  void Sweep();

  // Texts held.
  std::size_t size() const { return texts_.size(); }

private:
  struct TextTex {
    Tex tex;
    std::int64_t last_used = 0;
  };
  struct FontEntry {
    TTF_Font* font = nullptr;
    std::int64_t last_used = 0;
  };

  void ResolveFonts();
  std::string CacheKey(const std::string& text, bool bold, int px, int wrap_px, int wrapped_align);
  bool FromCache(const std::string& key, TextTex& entry);
  void ToCache(const std::string& key, SDL_Surface* surface);

  RenderContext& context_;
  std::int64_t frame_ = 0;
  std::string folder_;  // the picture cache folder; empty: none
  int later_texts_ = 0;  // texts after the first frame that went through the folder
  std::map<std::string, std::string> font_files_;  // a font file's path, size and time, as keys name it
  bool ttf_tried_ = false;
  bool ttf_ready_ = false;
  bool fonts_resolved_ = false;
  std::string regular_path_;
  std::string bold_path_;
  std::set<std::string> broken_fonts_;  // font files that did not open
  std::map<std::pair<bool, int>, FontEntry> fonts_;
  std::unordered_map<std::string, TextTex> texts_;
};

}  // namespace engine::sdl_draw
