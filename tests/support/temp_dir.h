// Test support: a scratch directory removed after the test, and whole-file byte access. Every
// path is a UTF-8 string, as the program itself takes its names.
#pragma once

#include <filesystem>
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

/// The path a UTF-8 name spells; on Windows a std::string path would be read in the ANSI code
/// page instead.
std::filesystem::path NativePath(const std::string& utf8);
std::string Utf8Path(const std::filesystem::path& path);

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace tavo::testing
