#pragma once
// Calendar dates: month, day and year kept together with a serial day
// number (1 = January 1 of year 1), so that dates compare, subtract and move
// by days. The calendar is the Julian one up to October 4, 1582 and the
// Gregorian one from October 15, 1582, the next day.
#include <cstdint>
#include <ctime>

// Julian rule up to 1581, Gregorian rule from 1582 on.
bool VtIsLeapYear(int year);
// 1582 has 355 days.
int VtDaysInYear(int year);
// October 1582 has 21 days (1 to 4 and 15 to 31); 0 for a month outside 1-12.
int VtDaysInMonth(int month, int year);
// October 5 to 14, 1582 never existed.
bool VtIsValidDate(int month, int day, int year);
// The current local time, broken down.
void VtLocalTimeNow(struct tm* out);

class VtDate {
 public:
  VtDate();  // January 1 of year 1
  // The fields are kept as given (so isValid can judge them); the day number
  // is computed from them.
  VtDate(int month, int day, int year);
  explicit VtDate(const struct tm& t);
  static VtDate today();
  // The date dayOfYear days after December 31 of the year before.
  static VtDate fromDayOfYear(int dayOfYear, int year);

  uint64_t dayNumber() const { return dayNumber_; }
  // Sets the day number and derives month, day and year from it.
  void setDayNumber(uint64_t n);
  // 0: the day, 1: the month (low 8 bits each), 2: the year minus 108; else -1.
  int field(int selector) const;

  int daysInMonth() const { return VtDaysInMonth(month, year); }
  int daysInYear() const { return VtDaysInYear(year); }
  bool isValid() const { return VtIsValidDate(month, day, year); }
  bool isLeapYear() const { return VtIsLeapYear(year); }

  bool operator==(const VtDate& o) const { return dayNumber_ == o.dayNumber_; }
  bool operator!=(const VtDate& o) const { return dayNumber_ != o.dayNumber_; }
  bool operator<(const VtDate& o) const { return dayNumber_ < o.dayNumber_; }
  bool operator<=(const VtDate& o) const { return dayNumber_ <= o.dayNumber_; }
  bool operator>(const VtDate& o) const { return dayNumber_ > o.dayNumber_; }
  bool operator>=(const VtDate& o) const { return dayNumber_ >= o.dayNumber_; }

  int64_t daysSince(const VtDate& other) const;
  // Whole years from other to this date, as for an age.
  int yearsSince(const VtDate& other) const;

  VtDate& operator+=(int64_t days);
  VtDate& operator-=(int64_t days);
  VtDate operator+(int64_t days) const;
  VtDate operator-(int64_t days) const;
  VtDate& operator++();
  VtDate operator++(int);
  VtDate& operator--();
  VtDate operator--(int);

  VtDate addWeeks(int n) const;
  // A day beyond the target month's end runs into the following month when
  // moving forward and is counted back from the month's end when moving back
  // (January 31 + 1 is March 3, March 31 - 1 is February 25 in a common year).
  VtDate addMonths(int n) const;
  // The same month and day n years on; February 29 becomes February 28 in a
  // common year.
  VtDate addYears(int n) const;

  int dayOfWeek() const;   // 1 = Monday to 7 = Sunday
  int dayOfYear() const;   // 1 = January 1
  int weekOfYear() const;  // dayOfYear / 7 + 1
  int weeksInYear() const;
  int weekOfMonth() const;  // weeks begin on Monday; the 1st is in week 1
  VtDate dstStart() const;
  VtDate dstEnd() const;
  bool isDaylightSaving() const;  // both ends included
  // 0 to 7 over one lunation: 7 near a new moon, 3 near a full moon.
  int moonPhase() const;
  VtDate easter() const;

  int32_t month;
  int32_t day;
  int32_t year;

 private:
  uint64_t dayNumber_;
};

// weekOfYear of December 31 of the year.
int VtWeeksInYear(int year);
// The first day with the start weekday on or after the 1st of the start
// month; the last day with the end weekday in the end month.
VtDate VtDstStart(int year);
VtDate VtDstEnd(int year);
// The daylight-saving rule; weekdays 1 = Monday to 7 = Sunday. The rule at
// start is from the first Sunday of April to the last Sunday of October.
void VtSetDaylightSavingRule(int startMonth, int startWeekday, int endMonth, int endWeekday);
// Easter Sunday by the Gregorian computus (applied to every year).
VtDate VtEaster(int year);
