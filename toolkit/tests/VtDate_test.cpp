/*
 * Checks the date class and the free calendar functions against known dates, from January 1 of
 * year 1 to years after 2000. Most cases are small tables of input and expected result, compared
 * as month/day/year text through one helper. The recurring themes are the ten days dropped in
 * October 1582, and the agreement between a date's month, day and year and its running day number.
 * The tests run on one fixture because the daylight saving rule is shared state that outlives a
 * test.
 */
#include "toolkit/VtDate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string text(const VtDate& d) {
  return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
}

class VtDateTest : public ::testing::Test {
 protected:
  // Puts back the rule from the first Sunday of April to the last Sunday of October, since a rule
  // set in one test would otherwise still hold in the next.
  void TearDown() override { VtSetDaylightSavingRule(4, 7, 10, 7); }
};

// Until 1582 each fourth year is leap, so 1500 has a February 29; afterwards a century year needs
// to be divisible by 400, so 1700 and 1900 have none. October 1582 loses the 5th to the 14th,
// which leaves 31 - 10 = 21 days in the month and 365 - 10 = 355 in the year.
TEST_F(VtDateTest, CalendarRules) {
  struct {
    int year;
    bool leap;
    int days;
  } years[] = {{1900, false, 365}, {2000, true, 366}, {1500, true, 366},  {1700, false, 365},
               {1600, true, 366},  {4, true, 366},    {2001, false, 365}, {1582, false, 355}};
  for (const auto& y : years) {
    EXPECT_EQ(VtIsLeapYear(y.year), y.leap) << y.year;
    EXPECT_EQ(VtDaysInYear(y.year), y.days) << y.year;
  }
  EXPECT_EQ(VtDaysInMonth(2, 2000), 29);
  EXPECT_EQ(VtDaysInMonth(2, 1900), 28);
  EXPECT_EQ(VtDaysInMonth(2, 1500), 29);
  EXPECT_EQ(VtDaysInMonth(10, 1582), 21);
  EXPECT_EQ(VtDaysInMonth(10, 1583), 31);

  struct {
    int m, d, y;
    bool valid;
  } dates[] = {{2, 29, 2000, true},  {2, 29, 1900, false},  {2, 29, 1500, true},  {10, 4, 1582, true},
               {10, 5, 1582, false}, {10, 14, 1582, false}, {10, 15, 1582, true}, {10, 31, 1582, true},
               {12, 31, 1582, true}, {1, 1, 0, false},      {13, 1, 2000, false}, {4, 31, 2000, false},
               {1, 0, 2000, false}};
  for (const auto& c : dates)
    EXPECT_EQ(VtIsValidDate(c.m, c.d, c.y), c.valid) << c.m << "/" << c.d << "/" << c.y;
}

// Day numbers start at 1, not 0, for January 1 of year 1, and weekdays run from 1 for Monday to 7
// for Sunday. Dates on both sides of the 1582 gap have consecutive day numbers, so adding or
// subtracting one day steps over it.
TEST_F(VtDateTest, KnownDayNumbersAndWeekdays) {
  VtDate first;
  EXPECT_EQ(text(first), "1/1/1");
  EXPECT_EQ(first.dayNumber(), 1u);
  EXPECT_EQ(VtDate(12, 31, 1).dayNumber(), 365u);
  EXPECT_EQ(VtDate(1, 1, 2000).dayOfWeek(), 6);   // Saturday
  EXPECT_EQ(VtDate(3, 31, 2024).dayOfWeek(), 7);  // Sunday

  // The switch of calendars: Thursday October 4 is followed by Friday
  // October 15, 1582.
  VtDate lastJulian(10, 4, 1582), firstGregorian(10, 15, 1582);
  EXPECT_EQ(lastJulian.dayNumber(), 577737u);
  EXPECT_EQ(firstGregorian.dayNumber(), 577738u);
  EXPECT_EQ(lastJulian.dayOfWeek(), 4);
  EXPECT_EQ(firstGregorian.dayOfWeek(), 5);
  EXPECT_EQ(text(lastJulian + 1), "10/15/1582");
  EXPECT_EQ(text(firstGregorian - 1), "10/4/1582");
  EXPECT_EQ(text(VtDate(12, 31, 1582) + 1), "1/1/1583");
  EXPECT_EQ(VtDate(1, 1, 1583).daysSince(VtDate(1, 1, 1582)), 355);
  EXPECT_EQ(VtDate(12, 31, 1582).dayOfYear(), 355);
}

// Both conversions agree on every date, and each day number is the day
// after the one before, through the switch of calendars.
TEST_F(VtDateTest, DayNumbersAndDatesAgree) {
  // A default date is day number 1, which is why the loop starts at 2. The upper limit reaches
  // into the year 2191.
  VtDate previous;
  for (uint64_t n = 2; n <= 800000; ++n) {
    VtDate d;
    d.setDayNumber(n);
    // ASSERT stops at the first bad day; EXPECT could print hundreds of thousands of failures
    // after one slip.
    ASSERT_TRUE(d.isValid()) << n << " " << text(d);
    ASSERT_EQ(VtDate(d.month, d.day, d.year).dayNumber(), n) << text(d);
    bool nextDay = d.year == previous.year && d.month == previous.month && d.day == previous.day + 1;
    bool nextMonth = d.year == previous.year && d.month == previous.month + 1 && d.day == 1;
    bool nextYear = d.year == previous.year + 1 && d.month == 1 && d.day == 1;
    bool switchDay = text(previous) == "10/4/1582" && text(d) == "10/15/1582";
    ASSERT_TRUE(nextDay || nextMonth || nextYear || switchDay) << text(previous) << " -> " << text(d);
    previous = d;
  }
}

TEST_F(VtDateTest, Arithmetic) {
  EXPECT_EQ(text(VtDate(2, 29, 2000) + 1), "3/1/2000");
  EXPECT_EQ(VtDate(2, 28, 2000).yearsSince(VtDate(3, 1, 1990)), 9);
  EXPECT_EQ(VtDate(3, 1, 2000).yearsSince(VtDate(3, 1, 1990)), 10);
  EXPECT_EQ(VtDate(1, 1, 2001).daysSince(VtDate(1, 1, 2000)), 366);
  EXPECT_EQ(VtDate(1, 1, 2000).daysSince(VtDate(1, 1, 2001)), -366);

  VtDate d(12, 31, 1999);
  VtDate before = d++;
  EXPECT_EQ(text(before), "12/31/1999");
  EXPECT_EQ(text(d), "1/1/2000");
  EXPECT_EQ(text(--d), "12/31/1999");
  EXPECT_EQ(text(d.addWeeks(2)), "1/14/2000");
  // Gives 12/31/1998 only because addWeeks above returned a new date and left d at 12/31/1999.
  d -= 365;
  EXPECT_EQ(text(d), "12/31/1998");

  // A day missing from the target month spills over by the excess: January 31, 2001 plus one month
  // is "February 31", 3 days past the 28th, so March 3. Going backwards the excess is taken off
  // the month's end instead: 28 - 3 gives February 25. October 10, 1582 falls in the gap and
  // becomes the 15th.
  struct {
    VtDate from;
    int months;
    const char* to;
  } months[] = {{VtDate(1, 31, 2001), 1, "3/3/2001"},     {VtDate(3, 31, 2001), -1, "2/25/2001"},
                {VtDate(1, 31, 2000), 1, "3/2/2000"},     {VtDate(12, 15, 2000), 1, "1/15/2001"},
                {VtDate(1, 15, 2001), -1, "12/15/2000"},  {VtDate(12, 31, 2000), 2, "3/3/2001"},
                {VtDate(5, 10, 2000), -17, "12/10/1998"}, {VtDate(9, 10, 1582), 1, "10/15/1582"}};
  for (const auto& c : months) EXPECT_EQ(text(c.from.addMonths(c.months)), c.to) << text(c.from);

  // Unlike months, years do not spill over: February 29 moved to a common year becomes February
  // 28.
  struct {
    VtDate from;
    int years;
    const char* to;
  } years[] = {{VtDate(1, 15, 2003), 1, "1/15/2004"}, {VtDate(3, 1, 2000), -1, "3/1/1999"},
               {VtDate(2, 29, 2004), 1, "2/28/2005"}, {VtDate(2, 29, 2004), -4, "2/29/2000"},
               {VtDate(7, 4, 1776), 0, "7/4/1776"},   {VtDate(6, 1, 1500), 200, "6/1/1700"}};
  for (const auto& c : years) {
    VtDate moved = c.from.addYears(c.years);
    EXPECT_EQ(text(moved), c.to) << text(c.from);
    // Rebuilding the date from its month, day and year shows that addYears keeps the day number in
    // step with them.
    EXPECT_EQ(VtDate(moved.month, moved.day, moved.year).dayNumber(), moved.dayNumber());
  }
}

TEST_F(VtDateTest, CalendarFacts) {
  // The week of the year goes up here between Saturday the 6th and Sunday the 7th, while
  // weekOfMonth below goes up on Mondays.
  EXPECT_EQ(VtDate(1, 6, 2001).weekOfYear(), 1);
  EXPECT_EQ(VtDate(1, 7, 2001).weekOfYear(), 2);
  EXPECT_EQ(VtWeeksInYear(2001), 53);
  EXPECT_EQ(VtDate(12, 31, 2000).dayOfYear(), 366);
  // Day 60 is 31 + 29 in a leap year, hence February 29, but one day past 31 + 28 in a common
  // year, hence March 1.
  EXPECT_EQ(text(VtDate::fromDayOfYear(60, 2000)), "2/29/2000");
  EXPECT_EQ(text(VtDate::fromDayOfYear(60, 2001)), "3/1/2001");
  // September 1, 2024 is a Sunday: the Monday after starts week 2.
  EXPECT_EQ(VtDate(9, 1, 2024).weekOfMonth(), 1);
  EXPECT_EQ(VtDate(9, 2, 2024).weekOfMonth(), 2);
  EXPECT_EQ(VtDate(9, 30, 2024).weekOfMonth(), 6);
  EXPECT_EQ(VtDate(4, 7, 2024).weekOfMonth(), 1);
  EXPECT_EQ(VtDate(4, 8, 2024).weekOfMonth(), 2);

  VtDate d(6, 30, 2009);
  EXPECT_EQ(d.field(0), 30);
  EXPECT_EQ(d.field(1), 6);
  EXPECT_EQ(d.field(2), 2009 - 108);
  EXPECT_EQ(d.field(3), -1);

  struct tm t = {};
  // struct tm counts months from 0 and years from 1900, so 5 and 109 mean June 2009.
  t.tm_mon = 5;
  t.tm_mday = 30;
  t.tm_year = 109;
  EXPECT_EQ(VtDate(t), d);
  EXPECT_TRUE(VtDate::today().isValid());

  EXPECT_EQ(VtDate(1, 6, 2000).moonPhase(), 7);   // new moon
  EXPECT_EQ(VtDate(1, 21, 2000).moonPhase(), 3);  // full moon
}

// The table includes both ends of the possible range, March 22 (1818) and April 25 (1943 and
// 2038).
TEST_F(VtDateTest, Easter) {
  struct {
    int year;
    const char* easter;
  } cases[] = {{2024, "3/31/2024"}, {2000, "4/23/2000"}, {1818, "3/22/1818"}, {2019, "4/21/2019"},
               {2025, "4/20/2025"}, {1943, "4/25/1943"}, {2038, "4/25/2038"}};
  for (const auto& c : cases) {
    EXPECT_EQ(text(VtEaster(c.year)), c.easter);
    EXPECT_EQ(VtEaster(c.year).dayOfWeek(), 7) << c.year;
  }
  EXPECT_EQ(text(VtDate(1, 1, 2024).easter()), "3/31/2024");
}

TEST_F(VtDateTest, DaylightSaving) {
  // No rule is set before these lines, so they rely on the April to October rule being in force.
  // Both the start day and the end day count as daylight saving.
  EXPECT_EQ(text(VtDstStart(2004)), "4/4/2004");
  EXPECT_EQ(text(VtDstEnd(2004)), "10/31/2004");
  EXPECT_FALSE(VtDate(4, 3, 2004).isDaylightSaving());
  EXPECT_TRUE(VtDate(4, 4, 2004).isDaylightSaving());
  EXPECT_TRUE(VtDate(10, 31, 2004).isDaylightSaving());
  EXPECT_FALSE(VtDate(11, 1, 2004).isDaylightSaving());
  EXPECT_EQ(text(VtDate(7, 1, 2024).dstStart()), "4/7/2024");
  EXPECT_EQ(text(VtDate(7, 1, 2024).dstEnd()), "10/27/2024");

  // From the first Sunday of March to the last Sunday of November; the end
  // stays inside November although December 1, 2024 is a Sunday.
  VtSetDaylightSavingRule(3, 7, 11, 7);
  EXPECT_EQ(text(VtDstStart(2024)), "3/3/2024");
  EXPECT_EQ(text(VtDstEnd(2024)), "11/24/2024");
  // A weekday outside 1-7 never matches; the walk still ends.
  VtSetDaylightSavingRule(4, 9, 10, 0);
  // The results are not compared; the calls only have to return.
  VtDstStart(2024);
  VtDstEnd(2024);
}

}  // namespace
