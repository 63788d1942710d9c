// Formatting cases given to two C libraries: the DOS runtime's (RUNTIME.COM, compiled for real
// mode) and the host's. Each case is one call of `sink` with a format and its arguments; both
// sides write what snprintf made of it, so the texts can be compared line by line. Values are
// chosen to print the same where long is 32 bits (DOS) and where it is 64 (Linux).
#pragma once

namespace wendril::probes {

// Some cases combine flags on purpose that compilers warn about (0 with -, space with +); C
// defines what they do.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#endif

template <typename Sink>
void format_cases(Sink& sink) {
  sink("  %s  ", "Now using BIOS updating");
  sink("100%% and %%%% %d", 1);
  sink("%d %d %d %i %i", 0, 42, -42, 7, -7);
  sink("%d %d", 2147483647, -2147483647 - 1);
  sink("[%5d] [%-5d] [%05d] [%5d] [%05d] [%-05d]", 42, 42, 42, -42, -42, -42);
  sink("[%+d] [% d] [%+d] [% d] [%+ d]", 5, 5, -5, -5, 5);
  sink("[%.3d] [%.0d] [%.0d] [%5.3d] [%-6.2d] [%08.3d]", 7, 0, 1, -7, 3, 9);
  sink("[%*d] [%*d] [%-*d] [%.*d] [%.*d]", 6, 12, -6, 12, 4, 1, 4, 3, -1, 0);
  sink("%hd %hd %hi %hhd %hhd", 40000, -1, 70000, 200, -129);
  sink("%ld %ld %li", 2147483647L, -2147483647L - 1, 0L);
  sink("%lld %lld %llu", 9223372036854775807LL, -9223372036854775807LL - 1,
       18446744073709551615ULL);
  sink("%lld %llx %llX", 1000000000000000LL / 7, 0x123456789ABCDEFULL, 0xFEDCBA9876543210ULL);
  sink("%u %u %u [%+u] [% u]", 0U, 65535U, 4294967295U, 3U, 3U);
  sink("%x %X %x %X %04X", 0xBEEFU, 0xBEEFU, 0U, 4294967295U, 0x70BAU);
  sink("[%#x] [%#X] [%#x] [%#6x] [%#06x] [%-#6x]", 255U, 255U, 0U, 255U, 255U, 255U);
  sink("[%.4x] [%#.4x] [%.0x] [%#.0x]", 0xAU, 0xAU, 0U, 0U);
  sink("%hx %hX %hu %hhx %hhu", 0x12345U, 0xFFFFFU, 70000U, 0x1FFU, 300U);
  sink("%lx %lX %lu", 0xDEADBEEFUL, 4294967295UL, 4294967295UL);
  sink("%c%c%c [%3c] [%-3c]", 'W', 0xBA, ' ', 'x', 'y');
  sink("[%10s] [%-10s] [%2s] [%*s] [%*s]", "Wendril", "Demo", "Quillmoor", 8, "box", -8, "box");
  sink("[%.3s] [%.0s] [%-6.2s] [%.*s]", "Wendril", "x", "Demo", 4, "Quillmoor");
  sink("row %d, column %u: %c%s (%#x)", 24, 79U, '*', "edge", 0x20U);
  sink("%150d|", 1);
  // Octal, the sizes of the C library's own types, pointers, counts, positions.
  sink("%o %#o %#o %#.0o %5o|%-#6o|%.4o", 8U, 8U, 0U, 0U, 511U, 7U, 9U);
  sink("%zu %zd %zx %jd %ju %td %tx", sizeof(int) * 10, -static_cast<long>(sizeof(int)),
       static_cast<decltype(sizeof 0)>(0xABCU), static_cast<long long>(-1234567890123LL) + 0,
       0ULL + 42,
       static_cast<decltype(static_cast<char*>(nullptr) - static_cast<char*>(nullptr))>(-7),
       static_cast<decltype(static_cast<char*>(nullptr) - static_cast<char*>(nullptr))>(255));
  sink("%p %p [%10p] [%-10p] [%8p]", reinterpret_cast<void*>(0x1234), static_cast<void*>(nullptr),
       reinterpret_cast<void*>(0xBEEF), reinterpret_cast<void*>(0x10), static_cast<void*>(nullptr));
  sink("%2$s-%1$d-%3$*4$d-%2$.2s|", 5, "pos", 7, 4);
  sink("%'d %qd %Ld %lc%ls [%5C] [%-4S]", 1234567, 5LL, -6LL, 'A', L"wide", 'B', L"W");
  // Floating point, rounded as the C library rounds (ties to even, on the exact value).
  sink("%f %e %g %a", 1.0, 1.0, 1.0, 1.0);
  sink("%.0f %.0f %.0f %.0f %.1f %.2f %.2f", 0.5, 1.5, 2.5, 3.5, 0.25, 1.005, 0.125);
  sink("%.3f %.10e %.17g %g %g %G", 3.14159265358979, 2.0 / 3, 0.1, 1e-5, 123456789.0, 1e-10);
  sink("%e %g %.3e", 1e300, 5e-324, 1.7976931348623157e308);
  sink("%.40f", 1e-30);
  sink("%f", 1e22);
  sink("[%10.3f] [%-10.2e] [%+g] [% g] [%010.2f] [%#.0f] [%#g] [%#.0e] [%-+8.1f]", 3.14159, 2.5,
       1.0, 1.0, -3.5, 2.0, 1.0, 3.0, 2.25);
  sink("%g %g %g %g %g %g %.3g %.10g", 100000.0, 1000000.0, 0.0001, 0.00001, 0.0, -0.0, 1234.5,
       1.0 / 7);
  sink("%a %A %.1a %.0a %a %a %.3a", 0.1, -2.5, 1.99999, 1.5, 5e-324, 0.0, 1.0 / 3);
  sink("%f %F %e %G [%8f] [%-6g]", 1.0 / 0.0, -1.0 / 0.0, __builtin_nan(""), -__builtin_nan(""),
       1.0 / 0.0, __builtin_nan(""));
  // No long double here: DOSBox's coprocessor keeps values as doubles (docs/dosbox.md), so one
  // passed through it is not the value the host passes. The host's test has them.
}

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

}  // namespace wendril::probes
