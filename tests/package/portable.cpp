// A program of one's own for Linux and DOS alike, built against the installed package both ways
// (tools/package-test): its arguments, sizes and longs printed, dice from rand, a file written and
// read back, a std::vector. It prints the same on both.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::size_t> lengths;
  for (int i = 1; i < argc; ++i) lengths.push_back(std::strlen(argv[i]));
  std::printf("%zu arguments\n", lengths.size());
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    std::printf("argument %zu: [%s], %zu characters\n", i + 1, argv[i + 1], lengths[i]);
  }

  std::srand(2027);
  std::vector<int> rolls;
  long total = 0;
  for (int i = 0; i < 12; ++i) {
    rolls.push_back(std::rand() % 6 + 1);
    total += rolls.back();
  }
  std::printf("rolls:");
  for (const int r : rolls) std::printf(" %d", r);
  std::printf("\ntotal %ld, largest draw so far %ld\n", total, static_cast<long>(std::rand()));

  std::FILE* out = std::fopen("SCORES.TXT", "w");
  if (out == nullptr) {
    std::perror("SCORES.TXT");
    return 1;
  }
  for (std::size_t i = 0; i < rolls.size(); i += 4) {
    std::fprintf(out, "%zu: %d %d %d %d\n", i / 4, rolls[i], rolls[i + 1], rolls[i + 2],
                 rolls[i + 3]);
  }
  std::fclose(out);
  std::FILE* in = std::fopen("SCORES.TXT", "r");
  char line[64];
  while (in != nullptr && std::fgets(line, sizeof line, in) != nullptr)
    std::printf("read %s", line);
  if (in != nullptr) std::fclose(in);
  std::remove("SCORES.TXT");
  return 0;
}
