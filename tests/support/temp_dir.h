// Test support: a scratch directory removed after the test, and whole-file byte access.
#pragma once

#include <string>

namespace tavo::testing {

class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  /// The full path of `name` inside the directory.
  std::string Path(const std::string& name) const;

 private:
  std::string root_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace tavo::testing
