// The help file as the demo reads it: the bytes of one regular file, through the operating
// system's own file service (POSIX descriptors on Linux, DOS handles on the PC), read a block at a
// time. What is platform-specific is only how a file is opened, read and closed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wendril::demo {

class HelpFile {
 public:
  static constexpr int kEnd = -1;

  // Opens `name` for reading. Only a regular file opens: DOS refuses to open a directory, and a
  // FIFO or a device would make the demo wait or read without end. What was opened is checked, not
  // the name beforehand, so the file cannot be swapped for another kind between check and open.
  explicit HelpFile(const char* name);
  ~HelpFile();
  HelpFile(const HelpFile&) = delete;
  HelpFile& operator=(const HelpFile&) = delete;

  [[nodiscard]] bool is_open() const { return handle_ >= 0; }
  // The next byte of the file, or kEnd at its end; a read error ends it too.
  int next_byte();

 private:
  int handle_ = -1;
  std::uint8_t block_[512] = {};
  std::size_t filled_ = 0;
  std::size_t next_ = 0;
  bool ended_ = false;
};

// The platform's side: open a regular file for reading (a handle, or -1), read up to `size`
// bytes (the count, 0 at the end, -1 on an error), close.
int open_regular_file(const char* name);
long read_file(int handle, std::uint8_t* into, std::size_t size);
void close_file(int handle);

}  // namespace wendril::demo
