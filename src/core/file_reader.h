#pragma once
// Text resources shipped inside the app package, addressed by a path without extension.
#include <stdexcept>
#include <string>

#include "engine/json/json.h"

namespace corvane {

class ResourceNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FileReader {
  // The text at path (tried as "path.json", "path.txt", then as given) under the resources folder.
  // Paths that would leave that folder are refused like missing ones.
  static std::string Read(const std::string& path);
  template <class T>
  static T CreateObjectFromJson(const std::string& path) {
    return json::read<T>(Read(path));
  }
};

}  // namespace corvane
