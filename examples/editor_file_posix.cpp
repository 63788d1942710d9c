/*
 * Sorts a path into a FileKind by one stat call, so a symbolic link counts as its target.
 */
#include <sys/stat.h>

#include <cerrno>

#include "editor_file.h"

namespace wendril::examples {

FileKind file_kind(const char* path) {
  struct stat found {};
  // Only ENOENT means missing; other failures give kOther, which load_text refuses.
  if (::stat(path, &found) != 0) return errno == ENOENT ? FileKind::kMissing : FileKind::kOther;
  return S_ISREG(found.st_mode) ? FileKind::kRegular : FileKind::kOther;
}

}  // namespace wendril::examples
