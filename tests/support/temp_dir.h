// Files a test makes and reads back: a directory of its own that goes with the test, and a file
// read whole. All inline, so that a program outside the tests that runs the same machinery (the
// DOS footprint bench runs the DOSBox runner) has them without linking the test support library.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace wendril::test {

// A directory of its own under the system's temporary directory (named from `prefix`, open to its
// owner only), removed with everything in it when the object goes. Throws when it cannot be made.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "wendril-test") {
    // mkdtemp picks a name no other run has, even a run of the same test in another process.
    std::string name =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) {
      throw std::runtime_error("could not make a temporary directory from " + name);
    }
    path_ = name;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` to the file `name` in the directory and returns its path.
  std::filesystem::path write(const std::string& name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};

// The bytes of a file, whole; empty when there is none or it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace wendril::test
