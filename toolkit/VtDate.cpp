#include "toolkit/VtDate.h"

namespace {

// The last day before the ten days dropped in October 1582.
const int64_t kLastJulianDay = 577737;

// The daylight-saving rule.
int32_t dstStartMonth = 4;
int32_t dstStartWeekday = 7;
int32_t dstEndMonth = 10;
int32_t dstEndWeekday = 7;

bool isGapDay(int month, int day, int year) { return year == 1582 && month == 10 && day >= 5 && day <= 14; }

// Month lengths as the day count sees them: October 1582 spans 31 calendar
// positions, of which the day number skips ten, so November and December
// 1582 keep their usual numbers.
int countedDaysInMonth(int month, int year) {
  if (year == 1582 && month == 10) return 31;
  return VtDaysInMonth(month, year);
}

int64_t dayNumberOf(int month, int day, int year) {
  int64_t b = int64_t(year) - 1;
  int64_t n = year <= 1583 ? 365 * b + b / 4 : 365 * b + b / 4 - b / 100 + b / 400 + 12;
  for (int i = 1; i < month && i <= 12; ++i) n += countedDaysInMonth(i, year);
  n += day;
  if (n > kLastJulianDay) n -= 10;
  return n;
}

// A day in the dropped span moves to the first Gregorian day.
void skipGap(int month, int& day, int year) {
  if (isGapDay(month, day, year)) day = 15;
}

}  // namespace

bool VtIsLeapYear(int year) {
  if (year < 1582) return year % 4 == 0;
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int VtDaysInYear(int year) {
  if (year == 1582) return 355;
  return VtIsLeapYear(year) ? 366 : 365;
}

int VtDaysInMonth(int month, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (year == 1582 && month == 10) return 21;
  return kDays[month - 1] + (month == 2 && VtIsLeapYear(year) ? 1 : 0);
}

bool VtIsValidDate(int month, int day, int year) {
  if (year <= 0 || month < 1 || month > 12 || day < 1) return false;
  if (day > countedDaysInMonth(month, year)) return false;
  return !isGapDay(month, day, year);
}

void VtLocalTimeNow(struct tm* out) {
  time_t now = time(nullptr);
  localtime_r(&now, out);
}

// ---- Construction ----------------------------------------------------------

VtDate::VtDate() : month(1), day(1), year(1), dayNumber_(1) {}

VtDate::VtDate(int month, int day, int year)
    : month(month), day(day), year(year), dayNumber_(uint64_t(dayNumberOf(month, day, year))) {}

VtDate::VtDate(const struct tm& t) : VtDate(t.tm_mon + 1, t.tm_mday, t.tm_year + 1900) {}

VtDate VtDate::today() {
  struct tm now;
  VtLocalTimeNow(&now);
  return VtDate(now);
}

VtDate VtDate::fromDayOfYear(int dayOfYear, int year) {
  VtDate d;
  d.setDayNumber(uint64_t(dayNumberOf(1, 1, year) - 1 + dayOfYear));
  return d;
}

void VtDate::setDayNumber(uint64_t n) {
  dayNumber_ = n;
  int64_t a = int64_t(n);
  if (a > kLastJulianDay) a += 10;
  int64_t y0 = a / 365;
  int64_t r = a % 365;
  r -= y0 / 4;
  if (y0 > 1699) r = r - 12 + y0 / 100 - y0 / 400;
  while (r <= 0) {
    r += 365 + (VtIsLeapYear(int(y0)) ? 1 : 0);
    --y0;
  }
  year = int32_t(y0 + 1);
  int m = 1;
  while (m < 12 && countedDaysInMonth(m, year) < r) {
    r -= countedDaysInMonth(m, year);
    ++m;
  }
  month = m;
  day = int32_t(r);
}

int VtDate::field(int selector) const {
  switch (selector) {
    case 0:
      return day & 0xff;
    case 1:
      return month & 0xff;
    case 2:
      return year - 108;
    default:
      return -1;
  }
}

// ---- Arithmetic ------------------------------------------------------------

int64_t VtDate::daysSince(const VtDate& other) const { return int64_t(dayNumber_ - other.dayNumber_); }

int VtDate::yearsSince(const VtDate& other) const {
  int years = year - other.year;
  if (month < other.month || (month == other.month && day < other.day)) --years;
  return years;
}

VtDate& VtDate::operator+=(int64_t days) {
  setDayNumber(dayNumber_ + uint64_t(days));
  return *this;
}

VtDate& VtDate::operator-=(int64_t days) {
  setDayNumber(dayNumber_ - uint64_t(days));
  return *this;
}

VtDate VtDate::operator+(int64_t days) const {
  VtDate d(*this);
  return d += days;
}

VtDate VtDate::operator-(int64_t days) const {
  VtDate d(*this);
  return d -= days;
}

VtDate& VtDate::operator++() { return *this += 1; }

VtDate VtDate::operator++(int) {
  VtDate before(*this);
  *this += 1;
  return before;
}

VtDate& VtDate::operator--() { return *this -= 1; }

VtDate VtDate::operator--(int) {
  VtDate before(*this);
  *this -= 1;
  return before;
}

VtDate VtDate::addWeeks(int n) const { return *this + int64_t(n) * 7; }

VtDate VtDate::addMonths(int n) const {
  int m = month + n;
  int y = year;
  while (m <= 0) {
    m += 12;
    --y;
  }
  while (m > 12) {
    m -= 12;
    ++y;
  }
  int d = day;
  int last = countedDaysInMonth(m, y);
  if (d > last) {
    if (n < 0) {
      d = 2 * last - d;
    } else {
      d -= last;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  skipGap(m, d, y);
  return VtDate(m, d, y);
}

VtDate VtDate::addYears(int n) const {
  if (n == 0) return *this;
  int y = year + n;
  int d = day;
  if (month == 2 && d == 29 && !VtIsLeapYear(y)) d = 28;
  skipGap(month, d, y);
  return VtDate(month, d, y);
}

// ---- Calendar facts --------------------------------------------------------

int VtDate::dayOfWeek() const {
  static const int kWeekday[7] = {7, 1, 2, 3, 4, 5, 6};
  return kWeekday[((dayNumber_ % 7) + 5) % 7];
}

int VtDate::dayOfYear() const { return int(int64_t(dayNumber_) - dayNumberOf(1, 1, year) + 1); }

int VtDate::weekOfYear() const { return dayOfYear() / 7 + 1; }

int VtDate::weeksInYear() const { return VtWeeksInYear(year); }

int VtDate::weekOfMonth() const {
  int firstWeekday = VtDate(month, 1, year).dayOfWeek();
  return (day + firstWeekday - dayOfWeek() - 1) / 7 + 1;
}

VtDate VtDate::dstStart() const { return VtDstStart(year); }

VtDate VtDate::dstEnd() const { return VtDstEnd(year); }

bool VtDate::isDaylightSaving() const { return dstStart() <= *this && *this <= dstEnd(); }

int VtDate::moonPhase() const { return int(((dayNumber_ * 9693) / 35780 - 4) % 8); }

VtDate VtDate::easter() const { return VtEaster(year); }

int VtWeeksInYear(int year) { return VtDate(12, 31, year).weekOfYear(); }

// Each walk stops after a week, so a weekday outside 1-7 cannot loop.
VtDate VtDstStart(int year) {
  VtDate d(dstStartMonth, 1, year);
  for (int i = 0; i < 7 && d.dayOfWeek() != dstStartWeekday; ++i) ++d;
  return d;
}

VtDate VtDstEnd(int year) {
  VtDate d(dstEndMonth, countedDaysInMonth(dstEndMonth, year), year);
  for (int i = 0; i < 7 && d.dayOfWeek() != dstEndWeekday; ++i) --d;
  return d;
}

void VtSetDaylightSavingRule(int startMonth, int startWeekday, int endMonth, int endWeekday) {
  dstStartMonth = startMonth;
  dstStartWeekday = startWeekday;
  dstEndMonth = endMonth;
  dstEndWeekday = endWeekday;
}

VtDate VtEaster(int year) {
  int g = year % 19;
  int k = year / 100;
  int h = (k - k / 4 - (k - (k - 17) / 25) / 3 + 19 * g + 15) % 30;
  int i = h - (h / 28) * (1 - (h / 28) * (29 / (h + 1)) * ((21 - g) / 11));
  int j = (year + year / 4 + i + 2 - k + k / 4) % 7;
  int l = i - j;
  int month = 3 + (l + 40) / 44;
  int day = l + 28 - 31 * (month / 4);
  return VtDate(month, day, year);
}
