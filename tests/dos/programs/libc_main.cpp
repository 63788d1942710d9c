// LIBC.COM, and the same source built for Linux (libc_cases_host): the C and C++ runtime as a
// program uses it, printing what it finds to standard output. The DOS runtime must print what
// the GNU C library prints (line ends apart). Arguments: those to show, or "throw" to end in a
// standard library failure.
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace {

// The path in argv[0] differs between systems, so only a yes or no for the name, in either letter
// case, is printed. WENDRIL_CASE prints as "(none)" when the environment lacks it.
void arguments(int argc, char** argv) {
  std::printf("argc %d\n", argc);
  const bool named = std::strstr(argv[0], "LIBC") != nullptr || std::strstr(argv[0], "libc");
  std::printf("argv[0] names the program: %s\n", named ? "yes" : "no");
  for (int i = 1; i < argc; ++i) std::printf("argv[%d] [%s]\n", i, argv[i]);
  std::printf("argv[argc] %s\n", argv[argc] == nullptr ? "null" : "set");
  const char* value = std::getenv("WENDRIL_CASE");
  std::printf("getenv [%s] [%s]\n", value != nullptr ? value : "(none)",
              std::getenv("WENDRIL_MISSING") == nullptr ? "(none)" : "set");
}

// The C standard fixes only the sign of a comparison's result, not its size, so results are cut to
// -1, 0 or 1 before they are printed.
int sign(int n) { return n < 0 ? -1 : n > 0 ? 1 : 0; }

void strings() {
  char text[64];
  std::strcpy(text, "Wendril");
  std::strcat(text, " on DOS");
  char cut[8];
  // The source is longer than the seven bytes allowed, so strncpy writes no terminator; the next
  // line supplies it, leaving "abcdefg".
  std::strncpy(cut, "abcdefghij", sizeof cut - 1);
  cut[sizeof cut - 1] = '\0';
  std::printf("strlen %zu [%s] [%s] strnlen %zu\n", std::strlen(text), text, cut, strnlen(text, 4));
  std::printf("strcmp %d %d %d strncmp %d strcasecmp %d\n", sign(std::strcmp("a", "b")),
              sign(std::strcmp("b", "a")), sign(std::strcmp("same", "same")),
              sign(std::strncmp("abcX", "abcY", 3)), sign(strcasecmp("WeNdRiL", "wendril")));
  std::printf("strchr %s strrchr %s strstr %s strpbrk %s\n", std::strchr(text, 'n'),
              std::strrchr(text, 'n'), std::strstr(text, "on"), std::strpbrk(text, "DO"));
  // The D is at index 11 of "Wendril on DOS", the last of the 12 bytes searched. With a shorter
  // length memchr would return null and the subtraction would mean nothing.
  std::printf("strspn %zu strcspn %zu memchr %d\n", std::strspn("aabbc", "ab"),
              std::strcspn("hello, world", ", "),
              static_cast<int>(static_cast<const char*>(std::memchr(text, 'D', 12)) - text));
  // A writable array, because strtok puts terminators into it. Runs of separators count as one, so
  // ";;" yields no empty token and three words come out.
  char words[] = "  one,two;;three ";
  for (char* w = std::strtok(words, " ,;"); w != nullptr; w = std::strtok(nullptr, " ,;")) {
    std::printf("token [%s]\n", w);
  }
  char* copy = strdup(text);
  std::printf("strdup [%s] strerror [%s] [%s]\n", copy, std::strerror(ENOENT),
              std::strerror(EACCES));
  std::free(copy);
}

// Each byte prints as a hex mask in which bit t stands for tests[t], so the table's order is part
// of the output. 'A' is alnum, alpha, graph, print, upper and xdigit: bits 0, 1, 5, 7, 10 and 11,
// or ca3.
void classes() {
  // For every byte, the classes it is in, as letters.
  int (*const tests[])(int) = {isalnum, isalpha, isblank, iscntrl, isdigit, isgraph,
                               islower, isprint, ispunct, isspace, isupper, isxdigit};
  for (int row = 0; row < 256; row += 32) {
    std::printf("ctype %3d:", row);
    for (int c = row; c < row + 32; ++c) {
      unsigned bits = 0;
      for (std::size_t t = 0; t < std::size(tests); ++t) {
        // The tests may return any nonzero value for yes, and libraries differ in which, so only
        // zero or nonzero counts.
        if (tests[t](c) != 0) bits |= 1U << t;
      }
      std::printf(" %x", bits);
    }
    std::printf("\n");
  }
  std::printf("tolower %c%c toupper %c%c %d\n", std::tolower('Q'), std::tolower('1'),
              std::toupper('q'), std::toupper('!'), std::toupper(200));
}

// The name tells records with equal keys apart, so the printed order also shows how qsort leaves
// ties, which the C standard does not fix.
struct Record {
  int key;
  char name;
};

// The subtraction gives the right sign only while the difference fits in an int, as it does for
// keys 0 to 3.
int by_key(const void* a, const void* b) {
  return static_cast<const Record*>(a)->key - static_cast<const Record*>(b)->key;
}

int by_int(const void* a, const void* b) {
  return *static_cast<const int*>(a) - *static_cast<const int*>(b);
}

void numbers() {
  const char* texts[] = {"42", "  -17xyz", "+0x1F", "0777", "junk", "2147483647", "-2147483648"};
  for (const char* t : texts) {
    char* end = nullptr;
    // Base 0 lets the prefix choose: "+0x1F" is 31, "0777" is octal 511. "junk" has no digits, so
    // the value is 0 and end points back at its start.
    const long value = std::strtol(t, &end, 0);
    std::printf("strtol [%s] %ld rest [%s]\n", t, value, end);
  }
  // A successful call leaves errno as it was, so it is cleared first; otherwise an older ERANGE
  // could pass for this one.
  errno = 0;
  char* end = nullptr;
  // Too big for 64 bits, so the value is held at LLONG_MAX, while end still moves past all twenty
  // digits and the rest is empty.
  const long long big = std::strtoll("99999999999999999999", &end, 10);
  std::printf("strtoll overflow %lld %s rest [%s]\n", big, errno == ERANGE ? "ERANGE" : "-", end);
  errno = 0;
  // The minus is applied in unsigned arithmetic, so "-1" gives 18446744073709551615. "zz" in base
  // 36 is 35 * 36 + 35 = 1295.
  std::printf("strtoull -1 %llu, base 36 %lld, base 2 %lld, atoi %d %d, atol %ld\n",
              std::strtoull("-1", nullptr, 10), std::strtoll("zz", nullptr, 36),
              std::strtoll("1011", nullptr, 2), std::atoi("  123abc"), std::atoi("-9"),
              std::atol("100000"));
  // Division truncates towards zero: the quotient is -3 and the remainder -1, as -3 * 2 - 1 = -7.
  const std::div_t d = std::div(-7, 2);
  std::printf("abs %d %ld %lld div %d %d\n", std::abs(-5), std::labs(-70000L),
              std::llabs(-5000000000LL), d.quot, d.rem);
  Record records[] = {{3, 'a'}, {1, 'b'}, {3, 'c'}, {2, 'd'}, {1, 'e'}, {3, 'f'}, {0, 'g'}};
  std::qsort(records, std::size(records), sizeof(Record), by_key);
  std::printf("qsort");
  for (const Record& r : records) std::printf(" %d%c", r.key, r.name);
  std::printf("\n");
  // bsearch needs this in by_int's ascending order. The keys try both ends, a middle value and one
  // that is absent.
  int sorted[] = {1, 3, 5, 7, 9, 11};
  for (const int key : {7, 8, 1, 11}) {
    const void* found = std::bsearch(&key, sorted, std::size(sorted), sizeof(int), by_int);
    std::printf("bsearch %d %s\n", key, found != nullptr ? "found" : "missing");
  }
  // The C standard fixes neither the sequence nor RAND_MAX, so equal output needs the same
  // generator as the GNU library's.
  std::srand(42);
  std::printf("rand after srand(42):");
  for (int i = 0; i < 5; ++i) std::printf(" %d", std::rand());
  std::printf("\nRAND_MAX %d\n", RAND_MAX);
}

void memory() {
  auto* block = static_cast<char*>(std::malloc(10));
  // Nine digits and the terminator fill the ten bytes exactly.
  std::memcpy(block, "012345678", 10);
  // The block may move, so the old pointer is replaced. Only its first ten bytes are defined
  // afterwards, enough for the string.
  block = static_cast<char*>(std::realloc(block, 3000));
  std::printf("realloc keeps [%s]\n", block);
  auto* zeros = static_cast<int*>(std::calloc(100, sizeof(int)));
  int sum = 0;
  for (int i = 0; i < 100; ++i) sum += zeros[i];
  std::printf("calloc sum %d\n", sum);
  std::free(zeros);
  std::free(block);
}

void files() {
  std::FILE* text = std::fopen("TEXT.TXT", "w");
  std::fprintf(text, "line %d\nsecond line\n", 1);
  std::fputs("third, no newline", text);
  std::fclose(text);
  text = std::fopen("TEXT.TXT", "a");
  std::fputs(" - appended\n", text);
  std::fclose(text);
  text = std::fopen("TEXT.TXT", "r");
  char line[80];
  while (std::fgets(line, sizeof line, text) != nullptr) std::printf("fgets [%s]", line);
  std::printf("\nfeof %d\n", std::feof(text) != 0);
  std::fclose(text);

  // Holds every byte value, including line ends and Ctrl-Z, which a DOS text stream may treat
  // specially; hence the "b" in the modes.
  unsigned char bytes[256];
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<unsigned char>(i);
  std::FILE* binary = std::fopen("BYTES.BIN", "wb");
  const std::size_t written = std::fwrite(bytes, 1, sizeof bytes, binary);
  std::fclose(binary);
  binary = std::fopen("BYTES.BIN", "rb");
  // Larger than the file, so fread comes back short with 256.
  unsigned char back[300] = {};
  const std::size_t read = std::fread(back, 1, sizeof back, binary);
  std::printf("fwrite %zu fread %zu same %d\n", written, read,
              std::memcmp(bytes, back, sizeof bytes) == 0);
  // Each byte equals its offset, so the read here gives 10. Three before the end is 253, and the
  // end itself is 256.
  std::fseek(binary, 10, SEEK_SET);
  const int at_ten = std::fgetc(binary);
  std::fseek(binary, -3, SEEK_END);
  const long near_end = std::ftell(binary);
  std::fseek(binary, 0, SEEK_END);
  std::printf("fseek %d ftell %ld size %ld\n", at_ten, near_end, std::ftell(binary));
  std::fclose(binary);

  std::FILE* both = std::fopen("BYTES.BIN", "r+b");
  std::fseek(both, 4, SEEK_SET);
  std::fputc('X', both);
  // A stream open for update needs a seek or flush between a write and a read. Going back to 3
  // also shows that the neighbours of the X are untouched: 3, X, 5.
  std::fseek(both, 3, SEEK_SET);
  const int three = std::fgetc(both);
  const int x = std::fgetc(both);
  std::printf("r+b %d %c %d\n", three, x, std::fgetc(both));
  std::fclose(both);

  errno = 0;
  const bool refused = std::fopen("BYTES.BIN", "wx") == nullptr;
  std::printf("x on an existing file %s %s\n", refused ? "refused" : "opened",
              errno == EEXIST ? "EEXIST" : "-");
  std::printf("rename %d\n", std::rename("BYTES.BIN", "MOVED.BIN"));
  errno = 0;
  const bool gone = std::fopen("BYTES.BIN", "rb") == nullptr;
  std::printf("old name %s (%s)\n", gone ? "gone" : "there", std::strerror(errno));
  std::printf("remove %d %d\n", std::remove("MOVED.BIN"), std::remove("TEXT.TXT"));
  std::printf("moved name %s\n", std::fopen("MOVED.BIN", "rb") == nullptr ? "gone" : "there");
}

void containers() {
  std::vector<int> squares;
  for (int i = 0; i < 12; ++i) squares.push_back(i * i);
  std::deque<std::string> words = {"deque", "of"};
  words.push_front("a");
  words.push_back("strings");
  std::array<int, 5> digits = {5, 3, 9, 1, 7};
  std::sort(digits.begin(), digits.end());
  std::map<std::string, int> counts;
  // A missing word is inserted with count 0 before the increment, giving a=3, b=2 and c=1; the map
  // then prints in key order.
  for (const char* w : {"b", "a", "c", "a", "b", "a"}) ++counts[w];
  counts.erase("c");
  std::string joined;
  for (const std::string& w : words) joined += w + " ";
  std::printf("vector %zu last %d sum %d\n", squares.size(), squares.back(),
              std::accumulate(squares.begin(), squares.end(), 0));
  std::printf("deque [%s] array", joined.c_str());
  for (const int d : digits) std::printf(" %d", d);
  std::printf("\nmap");
  for (const auto& [word, count] : counts) std::printf(" %s=%d", word.c_str(), count);
  std::printf("\nto_string %s find %d\n", std::to_string(-1234567).c_str(),
              static_cast<int>(std::find(squares.begin(), squares.end(), 49) - squares.begin()));
}

void clock_and_date() {
  // The clock differs from run to run, so it is only compared with the start of 2020 in UTC.
  const std::time_t now = std::time(nullptr);
  std::printf("time after 2020 %s\n", now > 1577836800 ? "yes" : "no");
  // A leap day in a century year, which is one only because 2000 divides by 400. It is weekday 2
  // and day 59 of the year, counting from 0.
  const std::time_t moment = 951782400 + 3 * 3600 + 25 * 60 + 45;  // 2000-02-29 03:25:45
  const std::tm* t = std::gmtime(&moment);
  std::printf("gmtime %04d-%02d-%02d %02d:%02d:%02d wday %d yday %d\n", t->tm_year + 1900,
              t->tm_mon + 1, t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec, t->tm_wday, t->tm_yday);
  // Fields past their ranges carry over (the Linux run has TZ=UTC, as DOS has no zone).
  std::tm later = *t;
  later.tm_mday += 1;
  later.tm_hour += 30;
  // Rewrites the fields in range: 1 March at 33:25 becomes 2 March 09:25. That is 54 hours on, so
  // the difference is 194400 seconds.
  const std::time_t normalised = std::mktime(&later);
  std::printf("mktime %ld %04d-%02d-%02d %02d:%02d\n", static_cast<long>(normalised - moment),
              later.tm_year + 1900, later.tm_mon + 1, later.tm_mday, later.tm_hour, later.tm_min);
  const std::clock_t before = std::clock();
  std::printf("clock runs forward %s\n", std::clock() >= before ? "yes" : "no");
}

// Runs once main has returned, so its line comes after all the others.
void said_at_exit() { std::printf("atexit ran\n"); }

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "throw") == 0) {
    std::printf("before the failure\n");
    // An uncaught exception ends in abort, which need not write out buffered output, so the line
    // is flushed first.
    std::fflush(stdout);
    std::vector<int> few(3);
    // argc is at least 2 here, so the index is 7 or more, past the three elements, and at() fails.
    return few.at(static_cast<std::size_t>(argc) + 5);
  }
  std::atexit(said_at_exit);
  arguments(argc, argv);
  strings();
  classes();
  numbers();
  memory();
  files();
  containers();
  clock_and_date();
  return 0;
}
