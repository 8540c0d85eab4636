// The "go to time" entry: the panel's own texts read back to the times they
// show, in both date orders and around a daylight-saving change; refusals.
#include <gtest/gtest.h>

#include "app/info/panel_time.h"
#include "app/info/time_entry.h"
#include "tests/info/scoped_tz.h"

TEST(TimeEntry, ReadsThePanelsTextsBack)
{
    ScopedTz tz("Europe/Berlin");
    // 2026-01-02 03:04:05 UTC (winter), 2026-07-01 12:00:00 UTC (summer).
    for (int64_t t : {int64_t(1767323045), int64_t(1782907200)}) {
        for (int order : {DATE_ORDER_DMY, DATE_ORDER_MDY}) {
            int64_t back = 0;
            ASSERT_TRUE(ParsePanelTime(FormatRecordingTime(t, order), order, &back)) << t << " " << order;
            EXPECT_EQ(back, t) << FormatRecordingTime(t, order);
        }
    }
    int64_t t = 0;
    ASSERT_TRUE(ParsePanelTime("02/01/2026 04:04", DATE_ORDER_DMY, &t));
    EXPECT_EQ(t, 1767323040);
    ASSERT_TRUE(ParsePanelTime("  01/02/2026  ", DATE_ORDER_MDY, &t));
    EXPECT_EQ(t, 1767308400);  // midnight local
    // The same text read as UTC ignores the zone.
    ASSERT_TRUE(ParsePanelTime("02/01/2026 03:04:05", DATE_ORDER_DMY, &t, true));
    EXPECT_EQ(t, 1767323045);
    EXPECT_FALSE(ParsePanelTime("31/02/2026", DATE_ORDER_DMY, &t, true));
}

TEST(TimeEntry, RefusesWhatIsNoTime)
{
    ScopedTz tz("UTC");
    int64_t t = 0;
    for (const char* text : {"", "tomorrow", "31/02/2026", "13/13/2026", "01/01/2026 24:00", "01/01/2026 10:61",
                             "01/01/2026 10:00:00 x", "01/01/1969", "1/1/2026 10"}) {
        EXPECT_FALSE(ParsePanelTime(text, DATE_ORDER_DMY, &t)) << text;
    }
}
