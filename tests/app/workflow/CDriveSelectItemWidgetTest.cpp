// The name line of a drive tile: the volume's label first, whole where it
// fits, and the image or device name after it when tiles share a name.
#include "CDriveSelectItemWidget.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTextDocument>

namespace {

// The line as the user reads it, markup taken off.
QString NameLine(const CDriveSelectItemWidget& tile)
{
    QTextDocument text;
    for (QLabel* label : tile.findChildren<QLabel*>())
        if (label->textFormat() == Qt::RichText && label->text().contains(tile.GetName().left(1))) {
            text.setHtml(label->text());
            return text.toPlainText();
        }
    return QString();
}

TEST(CDriveSelectItemWidgetTest, TheLabelComesFirstAndWholeWhereItFits)
{
    struct tagCase {
        const char* why;
        const char* label;
        const char* node;
        const char* shownLabel;  // what of the label must be read, from the start of the line
        const char* shownTag;    // what of the node's name must be read after it
    };
    // clang-format off
    const tagCase kCases[] = {
        {"a short label beside a long image name", "BEFORE", "/tmp/images/fat32-deleted.img", "BEFORE · ", ".img"},
        {"the other volume of that image", "AFTER", "/tmp/images/fat32-deleted.img", "AFTER · ", ".img"},
        {"a device", "DATA", "/dev/sdb1", "DATA · sdb1", ""},
        {"no tag: the label alone", "BEFORE", "", "BEFORE", ""},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        DriverItemInfo item;
        item.itemIndex = 0;
        item.name = QString::fromUtf8(c.label);
        item.node = QString::fromUtf8(c.node);
        CDriveSelectItemWidget tile(nullptr, item);
        tile.ShowNodeName();
        const QString line = NameLine(tile);
        EXPECT_TRUE(line.startsWith(QString::fromUtf8(c.shownLabel))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QString::fromUtf8(c.shownTag))) << line.toStdString();
    }
}

}  // namespace
