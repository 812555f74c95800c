// The name a deep scan's record is saved under: the record store must find
// its time and whether the scan was whole in it.
#include "ScanRecordName.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "ScanRecordQuery.h"

namespace {

TEST(ScanRecordNameTest, NameCarriesKeyTimeAndWholeness)
{
    const QDateTime at(QDate(2024, 3, 9), QTime(7, 5, 2));
    struct Case {
        bool whole;
        const char* name;
    };
    const Case kCases[] = {
        {true, "disk2s1-2024-03-09 at-07-05-02-c.tvr"},
        {false, "disk2s1-2024-03-09 at-07-05-02-h.tvr"},
    };
    for (const Case& c : kCases) {
        const QString name = ScanRecordFileName(QStringLiteral("disk2s1"), at, c.whole);
        EXPECT_EQ(name.toStdString(), c.name);
        EXPECT_EQ(GetStrTime2Tm(name), at) << c.name;
    }
}

}  // namespace
