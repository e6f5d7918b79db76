#pragma once
// The part of loading the catalogue that reads and parses, done on a
// worker (engine::WorkerJob): the document parsed with the local paths
// set, and every icon file checked and read. It writes no log line and
// decides nothing: what it found is applied on the main thread, in
// catalogue order, when the result is taken (Crosspromotion).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/crosspromo/app_data.h"

namespace app {

// What reading one icon file came to.
struct IconRead {
  enum class Outcome { NoFolder, NoFile, Unreadable, Read };
  Outcome outcome = Outcome::NoFolder;
  std::string bytes;  // Read: the file's bytes
  std::string error;  // Unreadable: why
};

struct CatalogueRead {
  std::optional<std::string> error;  // the document is no catalogue: why
  std::vector<AppData> data;         // in document order, local paths set below the data folder
  std::vector<IconRead> icons;       // icons[i]: data[i]'s icon file
};

// Parses json into data with the local paths below data_dir; why not when
// it is no catalogue.
std::optional<std::string> ParseCatalogueDocument(const std::string& json, const std::string& data_dir,
                                                  std::vector<AppData>& data);

// Parses json (the cache document's text) with the local paths below
// data_dir and reads each entry's icon file, at most icon_max_bytes each.
CatalogueRead ReadCatalogue(const std::string& json, const std::string& data_dir, std::size_t icon_max_bytes);

// What the start's look at the catalogue found: the document (read from
// the cache, or as downloaded) parsed, which of its media files are not
// cached yet, and the catalogue as the cache document keeps it.
struct CatalogueCheck {
  std::optional<std::string> read_error;   // the cache document could not be read: why
  std::string text;                        // the document's text as read
  std::optional<std::string> parse_error;  // the text is no catalogue: why
  std::vector<AppData> data;               // in document order, local paths set
  std::vector<bool> icon_missing, video_missing;  // [i]: data[i] has one that is not cached
  std::string cache_text;                  // data as the cache document (pretty-printed)
};

// Checks text, the downloaded document; or, when cache_path is not empty,
// the cache document there (text unused).
CatalogueCheck CheckCatalogue(std::string text, const std::string& cache_path, const std::string& data_dir);

// The folder of a file's path: "" when it names none, "/" at the root.
std::string FolderOf(const std::string& path);

// The icon file at path: its folder and the file checked, then read
// without following a link.
IconRead ReadIcon(const std::string& path, std::size_t max_bytes);

}  // namespace app
