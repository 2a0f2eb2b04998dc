#pragma once
// A day of the calendar, for the dated file names the program proposes (macro exports, backups).
#include <string>

namespace qkal {

struct CalendarDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

// Today in local time.
CalendarDate Today();
// "yyyy-MM-dd".
std::u16string FormatDate(const CalendarDate& date);

}  // namespace qkal
