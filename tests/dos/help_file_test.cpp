// The demo's help file on DOS (demo/help_file_dos.cpp): what opens through DOS handles in DOSBox.
// Only a file on a disk does: a device name opens on DOS from any folder, and the IOCTL check
// refuses it (CON would make the demo wait for the keyboard; NUL is no page).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "dosbox.h"

namespace wendril::test {
namespace {

using namespace std::chrono_literals;

TEST(DosBoxHelpFile, OnlyFilesOnADiskOpen) {
  DosBox dosbox({});
  dosbox.copy_in(dos_program_folder() / "HELPFILE.COM", "HELPFILE.COM");
  dosbox.copy_in(dos_program_folder() / "WENDRIL.HLP", "WENDRIL.HLP");
  std::filesystem::create_directories(dosbox.drive() / "SUB");
  std::ofstream(dosbox.drive() / "SUB" / "PAGE.HLP") << "page two";
  dosbox.start({"HELPFILE.COM"});
  ASSERT_TRUE(dosbox.wait_for_exit(30s)) << "HELPFILE.COM did not end (a device read waits?)\n"
                                         << dosbox.log();
  std::string first_bytes;
  {
    std::ifstream help(dos_program_folder() / "WENDRIL.HLP", std::ios::binary);
    char buffer[8] = {};
    help.read(buffer, sizeof buffer);
    first_bytes.assign(buffer, static_cast<std::size_t>(help.gcount()));
  }
  EXPECT_EQ(dosbox.read("HELPFILE.OUT"), "WENDRIL.HLP 1 " + first_bytes +
                                             "\r\n"
                                             "NUL 0\r\n"
                                             "CON 0\r\n"
                                             "AUX 0\r\n"
                                             "C:\\SUB\\NUL 0\r\n"
                                             "MISSING.HLP 0\r\n"
                                             "SUB 0\r\n"
                                             "SUB\\PAGE.HLP 1 page two\r\n");
}

}  // namespace
}  // namespace wendril::test
