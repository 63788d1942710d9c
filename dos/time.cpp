// <time.h>: the date and time of day from DOS (which keeps them from the BIOS clock), taken as
// UTC for want of a time zone; clock() from the timer since the program started.
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "wendril/dos/interrupt.h"
#include "wendril/dos/program.h"

namespace {

constexpr long kSecondsPerDay = 86400;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and back (eras of 400
// years, each 146,097 days).
long days_from_civil(long year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<long>(day_of_era) - 719468;
}

void civil_from_days(long days, int& year, int& month, int& day) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned m = (5 * day_of_year + 2) / 153;
  day = static_cast<int>(day_of_year - (153 * m + 2) / 5 + 1);
  month = static_cast<int>(m < 10 ? m + 3 : m - 9);
  year = static_cast<int>(static_cast<long>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0));
}

struct DosDate {
  std::uint32_t cx, dx;
};

DosDate dos_call(std::uint32_t function) {
  wendril::dos::CpuRegs r;
  r.eax = function;
  wendril::dos::interrupt<0x21>(r);
  return {r.ecx & 0xFFFFU, r.edx & 0xFFFFU};
}

}  // namespace

extern "C" {

time_t time(time_t* out) noexcept {
  // The date again after the time: should midnight fall between, the time is read once more.
  DosDate date = dos_call(0x2A00);
  DosDate clock_time = dos_call(0x2C00);
  const DosDate again = dos_call(0x2A00);
  if (again.dx != date.dx || again.cx != date.cx) {
    date = again;
    clock_time = dos_call(0x2C00);
  }
  const long days = days_from_civil(static_cast<long>(date.cx), date.dx >> 8, date.dx & 0xFFU);
  const long seconds = static_cast<long>(clock_time.cx >> 8) * 3600 +
                       static_cast<long>(clock_time.cx & 0xFFU) * 60 +
                       static_cast<long>(clock_time.dx >> 8);
  const auto now = static_cast<time_t>(days * kSecondsPerDay + seconds);
  if (out != nullptr) *out = now;
  return now;
}

clock_t clock() noexcept {
  return static_cast<clock_t>(wendril::dos::nanoseconds_since_start() /
                              (1000000000 / CLOCKS_PER_SEC));
}

double difftime(time_t later, time_t earlier) noexcept {
  return static_cast<double>(later) - static_cast<double>(earlier);
}

tm* gmtime_r(const time_t* __restrict when, tm* __restrict out) noexcept {
  long days = static_cast<long>(*when / kSecondsPerDay);
  long seconds = static_cast<long>(*when % kSecondsPerDay);
  if (seconds < 0) {
    seconds += kSecondsPerDay;
    --days;
  }
  int year = 0;
  int month = 0;
  int day = 0;
  civil_from_days(days, year, month, day);
  *out = tm{};  // no daylight saving time (tm_isdst 0)
  out->tm_sec = static_cast<int>(seconds % 60);
  out->tm_min = static_cast<int>(seconds / 60 % 60);
  out->tm_hour = static_cast<int>(seconds / 3600);
  out->tm_mday = day;
  out->tm_mon = month - 1;
  out->tm_year = year - 1900;
  out->tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  out->tm_yday = static_cast<int>(days - days_from_civil(year, 1, 1));
  return out;
}

tm* gmtime(const time_t* when) noexcept {
  static tm result;
  return gmtime_r(when, &result);
}

tm* localtime_r(const time_t* __restrict when, tm* __restrict out) noexcept {
  return gmtime_r(when, out);
}
tm* localtime(const time_t* when) noexcept { return gmtime(when); }

time_t mktime(tm* t) noexcept {
  // Fields out of their ranges carry into the next, as C asks.
  long month = t->tm_mon;
  const long year = 1900L + t->tm_year + (month >= 0 ? month / 12 : (month - 11) / 12);
  month = ((month % 12) + 12) % 12;
  const long days = days_from_civil(year, static_cast<unsigned>(month + 1), 1) + t->tm_mday - 1;
  const long long seconds = static_cast<long long>(days) * kSecondsPerDay + t->tm_hour * 3600LL +
                            t->tm_min * 60LL + t->tm_sec;
  const auto result = static_cast<time_t>(seconds);
  if (static_cast<long long>(result) != seconds) {
    errno = EOVERFLOW;
    return static_cast<time_t>(-1);
  }
  gmtime_r(&result, t);
  return result;
}

}  // extern "C"
