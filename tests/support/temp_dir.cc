/*
 * Makes a scratch directory with a random name under the system's temporary directory, deletes it
 * when its object is destroyed, and reads and writes whole files as raw bytes. Paths are held as
 * UTF-8 strings and turn into filesystem paths through NativePath just before use. Utf8Path is the
 * way back, taken once the directory exists.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace tavo::testing {

namespace fs = std::filesystem;

ScopedTempDir::ScopedTempDir() {
  // create_directory reports whether it made the directory, so a name already taken is passed
  // over, as mkdtemp would.
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / ("tavo-test-" + std::to_string(random() % 1'000'000'000));
    if (fs::create_directory(candidate)) {
      root_ = Utf8Path(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch directory");
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  // A test may have taken write permission from the directory, and without it the entries could
  // not be deleted. Both calls report through an error code, since an exception leaving a
  // destructor would end the process.
  fs::permissions(NativePath(root_), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(NativePath(root_), ignored);
}

// An empty name gives the directory itself with a trailing slash.
std::string ScopedTempDir::Path(const std::string& name) const { return root_ + "/" + name; }

fs::path NativePath(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Path(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // Binary mode keeps LF from becoming CR LF on Windows.
  std::ofstream out(NativePath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool FileExists(const std::string& path) { return fs::exists(NativePath(path)); }

}  // namespace tavo::testing
