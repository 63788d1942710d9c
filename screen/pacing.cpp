// napms and beep: a loop's pace, and the bell.
#include <cerrno>
#include <ctime>

#include "wendril/adapter.h"
#include "wendril/screen.h"

namespace wendril {

std::int16_t napms(int ms) {
  if (ms < 0) return ERR;
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // A signal cuts the sleep short; the rest of it is slept.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  return OK;
}

std::int16_t beep() {
  vid_bell();
  return OK;
}

}  // namespace wendril
