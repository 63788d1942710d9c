// dos_footprint: runs the DOS demo in DOSBox through everything that takes memory (the help page's
// two windows, a bounce, both output methods) and reports the program's size, its peak heap and
// its peak stack (from the runtime's dump at exit), and what is left of the 64 KiB segment. Given
// a file name, it also saves a picture of the DOSBox window on the way (tools/dos-screenshot).
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <thread>

#include "dosbox.h"

int main(int argc, char** argv) {
  using namespace std::chrono_literals;
  using wendril::test::DosBox;
  namespace fs = std::filesystem;
  try {
    const fs::path program = wendril::test::dos_program_folder() / "WENDRIL.COM";
    DosBox dosbox({.keyboard = true});
    dosbox.copy_in(program, "WENDRIL.COM");
    dosbox.copy_in(wendril::test::dos_program_folder() / "WENDRIL.HLP", "WENDRIL.HLP");
    dosbox.start({"set WENDRIL_DUMP=C:\\DUMP.BIN", "echo.> STARTED", "WENDRIL.COM"});
    if (!dosbox.wait_for_file("STARTED", 20s)) throw std::runtime_error("DOSBox did not start");
    std::this_thread::sleep_for(200ms);
    dosbox.type({"F1"});
    std::this_thread::sleep_for(200ms);
    dosbox.type({"space", "Return"});
    std::this_thread::sleep_for(300ms);
    dosbox.type({"a"});
    std::this_thread::sleep_for(300ms);
    dosbox.type({"F2", "Down", "F2", "Up", "Right", "Right"}, 30ms);
    if (argc > 1) {
      std::this_thread::sleep_for(300ms);
      dosbox.screenshot(argv[1]);
    }
    dosbox.type({"Escape"});
    if (!dosbox.wait_for_exit(20s)) throw std::runtime_error("the demo did not end");
    wendril::test::DisplayDump dump;
    if (!wendril::test::parse_dump(dosbox.read("DUMP.BIN"), dump)) {
      throw std::runtime_error("the demo wrote no dump");
    }
    const auto size = static_cast<std::size_t>(fs::file_size(program));
    constexpr std::size_t kSegment = 65536;
    constexpr std::size_t kPsp = 256;
    const std::size_t data_end = kSegment - dump.stack_reserve - dump.heap_capacity;
    const std::size_t zeroed = data_end - kPsp - size;
    const std::size_t used = kPsp + size + zeroed + dump.heap_peak + dump.stack_peak;
    std::printf("== DOS program (%s), measured in DOSBox\n", program.c_str());
    std::printf("program file:  %6zu bytes (code and initialised data)\n", size);
    std::printf("zeroed data:   %6zu bytes\n", zeroed);
    std::printf("peak heap:     %6zu bytes (of %zu between the data and the stack)\n",
                dump.heap_peak, dump.heap_capacity);
    std::printf("peak stack:    %6zu bytes (of %zu kept for it)\n", dump.stack_peak,
                dump.stack_reserve);
    std::printf(
        "all together:  %6zu bytes with the 256-byte PSP: %.1f KiB of the 64 KiB segment,"
        " %zu bytes to spare\n",
        used, static_cast<double>(used) / 1024.0, kSegment - used);
    return used <= kSegment ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dos_footprint: %s\n", e.what());
    return 1;
  }
}
