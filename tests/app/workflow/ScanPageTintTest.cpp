// The scanning page paints the tint behind a deep scan's tips itself, in
// colours the style sheet gives it: a rule lost from the sheet would leave
// the tips untinted without any other picture changing.
#include <gtest/gtest.h>

#include <QColor>

#include "CDataScanWidget.h"
#include "Screenshot.h"

namespace {

TEST(ScanPageTintTest, TheStyleSheetGivesTheCalmAndTheAlarmTint)
{
    const struct {
        const char* property;
        QColor tint;
    } cases[] = {
        {"tipsTint", QColor(23, 142, 240, 14)},
        {"alarmTint", QColor(255, 79, 79, 14)},
    };
    CProgramStyleSheet sheet;
    CDataScanWidget page(nullptr);
    page.ensurePolished();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(page.property(c.property).value<QColor>(), c.tint);
    }
}

}  // namespace
