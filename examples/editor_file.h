// What the editor finds at a path, asked in the system's own way (editor_file_posix.cpp): only a
// regular file is opened, so that a device or a folder is refused.
#pragma once

#include <cstdint>

namespace wendril::examples {

enum class FileKind : std::uint8_t {
  kMissing,  // nothing there yet: the first save makes it
  kRegular,  // a file on a disk
  kOther,    // a folder, a device, or what cannot be looked at
};

[[nodiscard]] FileKind file_kind(const char* path);

}  // namespace wendril::examples
