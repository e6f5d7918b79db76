/*
 * Turns catalogue text into entries with local paths, and looks at the files those paths name.
 * ReadCatalogue reads the icons' bytes for display, while CheckCatalogue only tests which media
 * are absent and builds the text to cache. Both go through ParseCatalogueDocument first and stop
 * at its error, handing failures back as values for the caller to log.
 */
#include "app/crosspromo/catalogue_read.h"

#include "app/crosspromo/json_helper.h"
#include "app/crosspromo/media_cache.h"
#include "engine/storage/files.h"

namespace app {

std::string FolderOf(const std::string& path) {
  // "images/a.png" gives "images", "/a.png" gives "/", and "a.png" gives an empty string.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

IconRead ReadIcon(const std::string& path, std::size_t max_bytes) {
  IconRead read;
  const std::string folder = FolderOf(path);
  // A bare file name is looked for in the current directory; an empty path keeps the initial
  // NoFolder outcome.
  if (path.empty() || !engine::DirectoryExists(folder.empty() ? "." : folder)) return read;
  if (!engine::FileExists(path)) {
    read.outcome = IconRead::Outcome::NoFile;
    return read;
  }
  if (!engine::ReadFileNoFollow(path, read.bytes, &read.error, max_bytes)) {
    read.outcome = IconRead::Outcome::Unreadable;
    read.bytes.clear();
    return read;
  }
  read.outcome = IconRead::Outcome::Read;
  return read;
}

std::optional<std::string> ParseCatalogueDocument(const std::string& json, const std::string& data_dir,
                                                  std::vector<AppData>& data) {
  try {
    data = JsonHelper::FromJson<AppData>(json);
  } catch (const JsonError& e) {
    return e.what();
  }
  // The local paths come from the names and addresses alone: whatever a
  // document says under iconLocal or videoLocal is never read.
  AssignLocalPaths(data_dir, data);
  return std::nullopt;
}

CatalogueRead ReadCatalogue(const std::string& json, const std::string& data_dir, std::size_t icon_max_bytes) {
  CatalogueRead read;
  read.error = ParseCatalogueDocument(json, data_dir, read.data);
  if (read.error) return read;
  read.icons.reserve(read.data.size());
  // One result is pushed per entry, even for one without a local path, so icons and data keep the
  // same indexes.
  for (const AppData& app : read.data) read.icons.push_back(ReadIcon(app.iconLocal.value_or(""), icon_max_bytes));
  return read;
}

CatalogueCheck CheckCatalogue(std::string text, const std::string& cache_path, const std::string& data_dir) {
  CatalogueCheck check;
  if (!cache_path.empty()) {
    text.clear();
    std::string error;
    if (!engine::ReadFileNoFollow(cache_path, text, &error)) {
      check.read_error = error;
      return check;
    }
  }
  check.parse_error = ParseCatalogueDocument(text, data_dir, check.data);
  // Moved only after parsing has read it, and before the error return, so the caller gets the text
  // even when it is no catalogue.
  check.text = std::move(text);
  if (check.parse_error) return check;
  // A link in a file's place is no cached file: fetched again, and the
  // save replaces the link.
  for (const AppData& app : check.data) {
    check.icon_missing.push_back(HasText(app.icon) && !engine::FileExistsNoFollow(*app.iconLocal));
    check.video_missing.push_back(HasText(app.video) && !engine::FileExistsNoFollow(*app.videoLocal));
  }
  check.cache_text = JsonHelper::ToJson(check.data, true);
  return check;
}

}  // namespace app
