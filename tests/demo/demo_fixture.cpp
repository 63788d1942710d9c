/*
 * Gives a test its own scratch directory to write files in, and removes it with its contents
 * afterwards.
 */
#include "demo_fixture.h"

#include <unistd.h>

#include <atomic>
#include <fstream>

namespace wendril::testing {

TempDir::TempDir() {
  static std::atomic<int> made{0};
  const std::string name =
      "wendril-demo-test-" + std::to_string(::getpid()) + "-" + std::to_string(made.fetch_add(1));
  path_ = std::filesystem::temp_directory_path() / name;
  // Process ids are reused, so an earlier run may have left this name behind.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing from the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, std::string_view bytes) const {
  const std::filesystem::path file = path_ / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

}  // namespace wendril::testing
