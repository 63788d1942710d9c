/*
 * Serves bytes from a 512-byte block and refills it once used up; the first empty or failed read
 * sets ended_, so later calls read no more.
 */
#include "help_file.h"

namespace wendril::demo {

HelpFile::HelpFile(const char* name) : handle_(open_regular_file(name)) {}

HelpFile::~HelpFile() {
  if (is_open()) close_file(handle_);
}

int HelpFile::next_byte() {
  if (next_ == filled_) {
    if (!is_open() || ended_) return kEnd;
    const long got = read_file(handle_, block_, sizeof block_);
    if (got <= 0) {
      ended_ = true;
      return kEnd;
    }
    filled_ = static_cast<std::size_t>(got);
    next_ = 0;
  }
  return block_[next_++];
}

}  // namespace wendril::demo
