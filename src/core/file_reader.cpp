/*
 * Turns a relative resource path into the text of the first candidate file that opens, or throws
 * ResourceNotFound.
 */
#include "core/file_reader.h"

#include <fstream>
#include <sstream>

#include "engine/runtime.h"

namespace corvane {

std::string FileReader::Read(const std::string& path) {
  std::filesystem::path relative(path);
  bool safe = !path.empty() && !relative.is_absolute();
  for (const auto& part : relative) {
    // Any ".." part refuses the path, even "a/../b", which would stay inside the folder.
    if (part == "..") safe = false;
  }
  if (safe) {
    const auto root = engine::Runtime::exists() ? engine::Runtime::current().platform().resourcesPath
                                                : std::filesystem::path("resources");
    // The order decides: when both "a.json" and "a.txt" exist, "a" yields the JSON.
    for (const char* extension : {".json", ".txt", ""}) {
      std::ifstream in(root / (path + extension), std::ios::binary);
      if (!in) continue;
      std::ostringstream text;
      text << in.rdbuf();
      return text.str();
    }
  }
  throw ResourceNotFound("No resource at " + path);
}

}  // namespace corvane
