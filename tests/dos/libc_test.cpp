// The C and C++ runtime as a program uses it: LIBC.COM in DOSBox against the same source built for
// Linux with the GNU C library, given the same arguments and environment. Their standard output
// (redirected to a file on DOS) must be the same, line ends apart; a standard library failure
// must end both, after what was printed before it, DOS's with status 3.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "dosbox.h"
#include "support/run_command.h"

namespace wendril::test {
namespace {

using namespace std::chrono_literals;

std::string without_carriage_returns(std::string text) {
  std::erase(text, '\r');
  return text;
}

test::CommandResult run_on_linux(const std::vector<std::string>& arguments) {
  test::TempDir folder("wendril-libc");
  std::vector<std::string> argv = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"",
                                   folder.path().string(), WENDRIL_LIBC_CASES_HOST};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return test::run_command(argv, {"WENDRIL_CASE=hello", "TZ=UTC"}, 30s);
}

TEST(DosBoxLibc, AProgramPrintsWhatItPrintsOnLinux) {
  const test::CommandResult linux_run = run_on_linux({"one", "two words", "", "three"});
  ASSERT_TRUE(linux_run.ok()) << linux_run.output;
  const test::CommandResult linux_failure = run_on_linux({"throw"});
  ASSERT_FALSE(linux_failure.ok());

  DosBox dosbox({});
  dosbox.copy_in(dos_program_folder() / "LIBC.COM", "LIBC.COM");
  dosbox.start({"set WENDRIL_CASE=hello", "LIBC.COM one \"two words\" \"\" three > LIBC.OUT",
                "if errorlevel 1 echo failed> LIBC.ST", "LIBC.COM throw > THROW.OUT",
                "if errorlevel 3 echo three> THROW3.ST", "if errorlevel 4 echo more> THROW4.ST"});
  ASSERT_TRUE(dosbox.wait_for_exit(60s)) << dosbox.log();
  EXPECT_EQ(dosbox.read("LIBC.ST"), "");
  EXPECT_EQ(without_carriage_returns(dosbox.read("LIBC.OUT")), linux_run.output);
  // Every line ends CR LF on DOS.
  const std::string dos_text = dosbox.read("LIBC.OUT");
  EXPECT_EQ(std::count(dos_text.begin(), dos_text.end(), '\n'),
            std::count(dos_text.begin(), dos_text.end(), '\r'));
  EXPECT_EQ(without_carriage_returns(dosbox.read("THROW.OUT")), linux_failure.output);
  // DOSBox opens a redirection's file before it decides the if: each status has its own file, left
  // empty where the status was not reached.
  EXPECT_EQ(dosbox.read("THROW3.ST"), "three\r\n");
  EXPECT_EQ(dosbox.read("THROW4.ST"), "");
  // The files the program made and removed are gone.
  for (const char* name : {"TEXT.TXT", "BYTES.BIN", "MOVED.BIN"}) {
    EXPECT_FALSE(std::filesystem::exists(dosbox.drive() / name)) << name;
  }
  EXPECT_EQ(dosbox.log().find("Illegal"), std::string::npos) << dosbox.log();
}

}  // namespace
}  // namespace wendril::test
