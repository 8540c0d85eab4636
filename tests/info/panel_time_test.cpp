// Recording times: local time across daylight-saving changes in two zones,
// the rule of the date (not today's), time 0 west of UTC, the date order and
// the ISO form; a changed TZ taken at once.
#include <gtest/gtest.h>

#include "app/info/panel_time.h"
#include "tests/info/scoped_tz.h"

namespace {

struct ZoneCase {
    const char* zone;
    int64_t utc;
    const char* dmy;
};

TEST(PanelTime, LocalTimeFollowsTheZonesRuleForTheDate)
{
    const ZoneCase cases[] = {
        // Berlin: CET -> CEST at 01:00 UTC on 31 March 2024, back on 27 October.
        {"Europe/Berlin", 1711846799, " 31/03/2024 01:59:59"},
        {"Europe/Berlin", 1711846800, " 31/03/2024 03:00:00"},
        {"Europe/Berlin", 1729990799, " 27/10/2024 02:59:59"},
        {"Europe/Berlin", 1729990800, " 27/10/2024 02:00:00"},
        // New York: EST -> EDT at 07:00 UTC on 10 March 2024, back at 06:00 UTC on 3 November.
        {"America/New_York", 1710053999, " 10/03/2024 01:59:59"},
        {"America/New_York", 1710054000, " 10/03/2024 03:00:00"},
        {"America/New_York", 1730613599, " 03/11/2024 01:59:59"},
        {"America/New_York", 1730613600, " 03/11/2024 01:00:00"},
        // 20 March: still standard time under the 2006 rule, summer time from 2007 on.
        {"America/New_York", 1142856000, " 20/03/2006 07:00:00"},
        {"America/New_York", 1174392000, " 20/03/2007 08:00:00"},
        // Time 0 west of UTC falls on the last day of 1969; east of it, on 1 January.
        {"America/New_York", 0, " 31/12/1969 19:00:00"},
        {"Europe/Berlin", 0, " 01/01/1970 01:00:00"},
        {"UTC", 0xFFFFFFFFll, " 07/02/2106 06:28:15"},
    };
    for (const auto& c : cases) {
        ScopedTz tz(c.zone);
        EXPECT_EQ(FormatRecordingTime(c.utc, DATE_ORDER_DMY), c.dmy) << c.zone << " " << c.utc;
    }
}

TEST(PanelTime, AChangedTzCountsAtOnceWithoutTzset)
{
    // The zone is looked at again at most once a second, except that a new
    // TZ value is taken on the next call.
    ScopedTz restore("UTC");
    EXPECT_EQ(FormatRecordingTime(0, DATE_ORDER_DMY), " 01/01/1970 00:00:00");
    for (const ZoneCase& c : {ZoneCase{"Asia/Tokyo", 0, " 01/01/1970 09:00:00"},
                              ZoneCase{"America/New_York", 0, " 31/12/1969 19:00:00"},
                              ZoneCase{"UTC", 0, " 01/01/1970 00:00:00"}}) {
        setenv("TZ", c.zone, 1);
        EXPECT_EQ(FormatRecordingTime(c.utc, DATE_ORDER_DMY), c.dmy) << c.zone;
    }
}

TEST(PanelTime, DateOrderAndFixedLayout)
{
    ScopedTz tz("UTC");
    const int64_t t = 1267798029;  // 5 March 2010 14:07:09 UTC
    EXPECT_EQ(FormatRecordingTime(t, DATE_ORDER_DMY), " 05/03/2010 14:07:09");
    EXPECT_EQ(FormatRecordingTime(t, DATE_ORDER_MDY), " 03/05/2010 14:07:09");

    struct tm far {};
    far.tm_year = 12000 - 1900;
    EXPECT_EQ(FormatPanelTime(far, DATE_ORDER_DMY), " 00/00/0000 00:00:00");
    EXPECT_EQ(FormatRecordingTime(INT64_MAX, DATE_ORDER_DMY).size(), 20u);
}

TEST(PanelTime, IsoUtcIgnoresTheZone)
{
    ScopedTz tz("America/New_York");
    EXPECT_EQ(IsoUtcTime(1711846800), "2024-03-31T01:00:00Z");
    EXPECT_EQ(IsoUtcTime(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(IsoUtcTime(INT64_MAX), "");
}

}  // namespace
