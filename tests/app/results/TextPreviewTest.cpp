// The text preview on screen: its last lines scroll clear of the bar laid
// over its bottom.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QWheelEvent>

#include "CReadDataThread.h"
#include "CTextPreviewWidget.h"
#include "CWatermarkWidget.h"
#include "Screenshot.h"

namespace {

// Whatever the length of the text, scrolled to its end the last line shows
// above the bar: no line of the text can lie under the bar.
TEST(TextPreview, TheLastLineShowsAboveTheBar)
{
    for (int count = 10; count <= 30; ++count) {
        SCOPED_TRACE(count);
        QStringList lines;
        for (int line = 1; line <= count; ++line) lines << QString("line %1").arg(line);
        CTextPreviewWidget preview(nullptr);
        preview.Initialize(lines.join('\n'), "/S:/notes.txt", CReadDataThread::kReadText);
        preview.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
        QPlainTextEdit* edit = preview.TextEdit();
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
        QApplication::processEvents();
        const QImage picture = GrabScreenshot(&preview, QString("text_preview_%1_lines").arg(count));

        const QTextCursor last(edit->document()->lastBlock());
        const QRect lastLine = edit->cursorRect(last).translated(edit->viewport()->mapTo(&preview, QPoint(0, 0)));
        auto* bar = preview.findChild<CWatermarkWidget*>();
        ASSERT_NE(bar, nullptr);
        const int barTop = bar->mapTo(&preview, QPoint(0, bar->height() - CWatermarkWidget::kBandHeight)).y();
        EXPECT_LE(lastLine.bottom(), barTop) << "the last line lies under the bar";
        const QWidget* view = edit->viewport();
        EXPECT_LE(view->mapTo(&preview, QPoint(0, view->height())).y(), barTop) << "text can lie under the bar";
        const QRect textRow(lastLine.left(), lastLine.top(), 60, lastLine.height());
        EXPECT_TRUE(HasColourNear(picture, textRow, QColor(76, 76, 76), 60)) << "no text on the last line";
    }
}

// The mouse wheel over the text scrolls it: the bar laid over the preview
// takes the mouse only on its band.
TEST(TextPreview, TheWheelOverTheTextScrollsIt)
{
    QStringList lines;
    for (int line = 1; line <= 60; ++line) lines << QString("line %1").arg(line);
    CTextPreviewWidget preview(nullptr);
    preview.Initialize(lines.join('\n'), "/S:/notes.txt", CReadDataThread::kReadText);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    QPlainTextEdit* edit = preview.TextEdit();
    const QPoint overText = edit->viewport()->mapTo(&preview, edit->viewport()->rect().center());
    QWidget* under = preview.childAt(overText);
    ASSERT_EQ(under, edit->viewport()) << "the pointer over the text is over "
                                       << (under ? under->metaObject()->className() : "nothing");
    const int before = edit->verticalScrollBar()->value();
    QWheelEvent wheel(QPointF(under->mapFrom(&preview, overText)), QPointF(preview.mapToGlobal(overText)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(under, &wheel);
    EXPECT_GT(edit->verticalScrollBar()->value(), before);
}

}  // namespace
