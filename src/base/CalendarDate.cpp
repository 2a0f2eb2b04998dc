#include "base/CalendarDate.h"

#include <cstdio>
#include <ctime>

namespace qkal {

CalendarDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::u16string FormatDate(const CalendarDate& date) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date.year, date.month, date.day);
  std::u16string out;
  for (const char* p = buf; *p; ++p) out.push_back(static_cast<char16_t>(*p));
  return out;
}

}  // namespace qkal
