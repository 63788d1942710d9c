// Opening and reading the help file through DOS handles.
#include "help_file.h"
#include "wendril/dos/files.h"

namespace wendril::demo {

int open_regular_file(const char* name) {
  // DOS opens a device by its name (CON, NUL, AUX, in any folder): reading CON would wait for the
  // keyboard, and NUL is no page. What was opened is asked, so only a file on a disk stays open.
  const int handle = dos::open_for_reading(name);
  if (handle < 0) return -1;
  if (!dos::is_disk_file(handle)) {
    dos::close_handle(handle);
    return -1;
  }
  return handle;
}

long read_file(int handle, std::uint8_t* into, std::size_t size) {
  return dos::read_handle(handle, into, size);
}

void close_file(int handle) { dos::close_handle(handle); }

}  // namespace wendril::demo
