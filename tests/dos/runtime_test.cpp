// The DOS runtime on the PC (RUNTIME.COM in DOSBox, real-mode code): its snprintf gives, case for
// case, what the host C library gives; its memory functions and heap pass their checks there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

#include "dosbox.h"
#include "format_cases.h"

namespace wendril::test {
namespace {

using namespace std::chrono_literals;

struct HostSink {
  template <typename... Args>
  void operator()(const char* format, Args... args) {
    char text[200];
    const int n = std::snprintf(text, sizeof text, format, args...);
    lines += std::to_string(n) + ":" + text + "\n";
  }
  std::string lines;
};

TEST(DosBoxRuntime, FormatsAsTheHostAndPassesItsChecksOnThePc) {
  DosBox dosbox({});
  dosbox.copy_in(dos_program_folder() / "RUNTIME.COM", "RUNTIME.COM");
  dosbox.start({"RUNTIME.COM"});
  ASSERT_TRUE(dosbox.wait_for_exit(30s)) << dosbox.log();
  std::istringstream real(dosbox.read("RUNTIME.OUT"));

  HostSink host;
  probes::format_cases(host);
  std::istringstream expected(host.lines);
  std::string want;
  std::string got;
  int cases = 0;
  while (std::getline(expected, want)) {
    ASSERT_TRUE(std::getline(real, got)) << "RUNTIME.COM stopped before case " << cases;
    EXPECT_EQ(got, want) << "case " << cases;
    ++cases;
  }
  EXPECT_GT(cases, 20);
  int checks = 0;
  while (std::getline(real, got)) {
    EXPECT_EQ(got.substr(got.size() - 3), " ok") << got;
    ++checks;
  }
  EXPECT_EQ(checks, 8);
}

}  // namespace
}  // namespace wendril::test
