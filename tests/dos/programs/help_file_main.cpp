// HELPFILE.COM: opens names through the demo's help file service (demo/help_file_dos.cpp) and
// writes to HELPFILE.OUT, for each, "name 1 first-bytes" when it opened, "name 0" when it was
// refused. Devices (NUL, CON, AUX in any folder) must be refused: reading CON would wait for the
// keyboard.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "help_file.h"
#include "wendril/dos/files.h"

namespace {

constexpr const char* kNames[] = {"WENDRIL.HLP",  "NUL",         "CON", "AUX",
                                  "C:\\SUB\\NUL", "MISSING.HLP", "SUB", "SUB\\PAGE.HLP"};

void put(int out, const char* text) { wendril::dos::write_handle(out, text, std::strlen(text)); }

}  // namespace

int main() {
  const int out = wendril::dos::create_file("HELPFILE.OUT");
  if (out < 0) return 2;
  for (const char* name : kNames) {
    wendril::demo::HelpFile file(name);
    put(out, name);
    if (!file.is_open()) {
      put(out, " 0\r\n");
      continue;
    }
    put(out, " 1 ");
    char first[9] = {};
    for (std::size_t i = 0; i < 8; ++i) {
      const int c = file.next_byte();
      if (c == wendril::demo::HelpFile::kEnd) break;
      first[i] = static_cast<char>(c);
    }
    put(out, first);
    put(out, "\r\n");
  }
  wendril::dos::close_handle(out);
  return 0;
}
