// The home page: tile presses found from the cursor, built-in and remote tile
// texts (remote ones escaped), the selection and the copy link.
#include "CModeSelectWidget.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include "CHyperlinkLabel.h"
#include "CModeItemWidget.h"
#include "WorkflowVocabulary.h"

namespace {

// Titles in tile order: tile i is the one whose press reports mode i.
const char* const kBuiltInTitles[] = {
    "误删文件/视频恢复", "误格式化恢复", "U 盘/内存卡恢复", "误清空回收站恢复", "磁盘分区丢失恢复", "深度恢复",
};

ModeItemInfo Remote(int mode, const char* title, const char* content)
{
    ModeItemInfo info;
    info.mode = mode;
    info.title = title;
    info.content = content;
    return info;
}

// What a rich-text label shows.
QString Shown(const QLabel* label)
{
    // Setting the label's HTML on a document and reading plain text turns paragraph tags into line
    // breaks, while escaped markup stays as literal tags.
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

class CModeSelectWidgetTest : public ::testing::Test {
protected:
    void Build(std::vector<ModeItemInfo> remote = {})
    {
        // The remote texts go in at construction; 1000x640 leaves room for six 260x185 tiles, and
        // the children are taken in the order the tests index them as modes.
        m_page = new CModeSelectWidget(nullptr, std::move(remote));
        m_page->resize(1000, 640);
        m_page->show();
        m_tiles = m_page->findChildren<CModeItemWidget*>();
    }
    void TearDown() override { delete m_page; }

    QLabel* Title(int tile) const { return m_tiles[tile]->findChild<QLabel*>("modeItemTitle"); }
    QLabel* Description(int tile) const { return m_tiles[tile]->findChild<QLabel*>("modeItemDescription"); }
    // The page finds the tile from the cursor, as a user's press has it there.
    void PressAt(QWidget* target, QPoint local)
    {
        // The cursor is moved before the press because the page finds the tile from the cursor
        // position, not from the event.
        QCursor::setPos(target->mapToGlobal(local));
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, local);
    }

    CModeSelectWidget* m_page = nullptr;
    QList<CModeItemWidget*> m_tiles;
};

TEST_F(CModeSelectWidgetTest, PressOnEachTileReportsCode2WithItsMode)
{
    Build();
    ASSERT_EQ(m_tiles.size(), 6);
    QSignalSpy returned(m_page, &CModeSelectWidget::signalModeSelectReturn);
    for (int tile = 0; tile < 6; ++tile) {
        SCOPED_TRACE(tile);
        // Initialize clears the previous selection, and takeFirst empties the spy, so each press
        // must emit exactly once.
        m_page->Initialize();
        EXPECT_EQ(m_tiles[tile]->size(), QSize(260, 185));
        // The press lands on the title label, a child of the tile, and the page still resolves the
        // tile from the cursor.
        PressAt(Title(tile), QPoint(2, 2));
        ASSERT_EQ(returned.count(), 1);
        EXPECT_EQ(returned.takeFirst().at(0).toInt(), kModeSelectTile);
        EXPECT_EQ(m_page->GetRecoveryMode(), tile);
    }
}

TEST_F(CModeSelectWidgetTest, PressOutsideEveryTileChangesNothing)
{
    Build();
    QSignalSpy returned(m_page, &CModeSelectWidget::signalModeSelectReturn);
    m_page->SetRecoveryMode(kModeFormatted);
    const QRect first = m_tiles[0]->geometry();
    const QRect second = m_tiles[1]->geometry();
    // The midpoint between the first tile's right edge and the second's left lies in the gap; with
    // the corner and the point near the bottom edge, none of the three presses is on a tile.
    const QPoint gap((first.right() + second.left()) / 2, first.center().y());
    for (const QPoint& at : {QPoint(3, 3), gap, QPoint(first.center().x(), m_page->height() - 5)}) {
        PressAt(m_page, at);
        EXPECT_EQ(returned.count(), 0);
        EXPECT_EQ(m_page->GetRecoveryMode(), kModeFormatted);
    }
}

TEST_F(CModeSelectWidgetTest, SelectionFollowsInitializeAndSetRecoveryMode)
{
    Build();
    struct Case {
        // The sequence 5 gives kModeDeep, Initialize clears it, 0 gives kModeDeleted, and then 6
        // and -1, out of range, clear the selection instead of keeping the last mode.
        int index;  // -2: Initialize
        int mode;
    };
    for (const Case& c :
         {Case{5, kModeDeep}, Case{-2, kModeNone}, Case{0, kModeDeleted}, Case{6, kModeNone}, Case{-1, kModeNone}}) {
        SCOPED_TRACE(c.index);
        if (c.index == -2) {
            m_page->Initialize();
        } else {
            m_page->SetRecoveryMode(c.index);
        }
        EXPECT_EQ(m_page->GetRecoveryMode(), c.mode);
    }
}

TEST_F(CModeSelectWidgetTest, BuiltInTextsWithoutRemoteTexts)
{
    // Built with no remote texts and never shown; TearDown still deletes it.
    m_page = new CModeSelectWidget(nullptr);
    m_tiles = m_page->findChildren<CModeItemWidget*>();
    ASSERT_EQ(m_tiles.size(), 6);
    for (int tile = 0; tile < 6; ++tile) EXPECT_EQ(Title(tile)->text(), kBuiltInTitles[tile]);
    EXPECT_EQ(Description(0)->text(),
              "<p style='line-height:40%;'>精准快速恢复被删除的文件或视</p><p>频；还原编辑前的文件内容</p>");
    // GetModeItemInfo gives the position of a mode's entry in the remote list, or -1 when there is
    // none.
    EXPECT_EQ(m_page->GetModeItemInfo(0), -1);
}

TEST_F(CModeSelectWidgetTest, RemoteTextsForMode3ChangeOnlyThatTile)
{
    // The recycle-bin mode appears twice: the first entry is found at index 0 and used, and the
    // second entry's texts appear nowhere.
    Build({Remote(kModeRecycleBin, "回收站", "清空#也能找回"), Remote(kModeFormatted, "格式化", "说明"),
           Remote(kModeRecycleBin, "第二条", "不用")});
    EXPECT_EQ(m_page->GetModeItemInfo(kModeRecycleBin), 0);
    EXPECT_EQ(m_page->GetModeItemInfo(kModeFormatted), 1);
    EXPECT_EQ(m_page->GetModeItemInfo(5), -1);
    EXPECT_EQ(Title(3)->text(), "回收站");
    // At construction a remote description replaces the built-in one instead of being appended to
    // it.
    EXPECT_EQ(Description(3)->text(), "<p style='line-height:40%;'>清空</p><p>也能找回</p>");
    EXPECT_EQ(Title(1)->text(), "格式化");
    for (int tile : {0, 2, 4, 5}) EXPECT_EQ(Title(tile)->text(), kBuiltInTitles[tile]);
    EXPECT_EQ(Description(5)->text(),
              "<p style='line-height:40%;'>全面深度扫描分区或磁盘，最大程度</p><p>地找回丢失文件</p>");
}

TEST_F(CModeSelectWidgetTest, RemoteMarkupShowsAsText)
{
    // Markup in remote texts must show as literal text, while the '#' still splits the content
    // into two paragraphs, shown as a line break.
    Build({Remote(kModeRemovable, "<b>x</b>", "<i>a&b</i>#<img src='y'>")});
    EXPECT_EQ(Shown(Title(2)), "<b>x</b>");
    EXPECT_EQ(Shown(Description(2)), "<i>a&b</i>\n<img src='y'>");
    EXPECT_EQ(Shown(Title(0)), kBuiltInTitles[0]);

    // Texts that arrive through the slot later are escaped the same way.
    m_page->slotUpdateModeItemText({Remote(kModeLostPartition, "<u>late</u>", "<s>d</s>")});
    EXPECT_EQ(Shown(Title(4)), "<u>late</u>");
    EXPECT_TRUE(Shown(Description(4)).endsWith("\n<s>d</s>"));
}

TEST_F(CModeSelectWidgetTest, LateTextsUpdateOnlyTheirModes)
{
    Build();
    const QString before = Description(2)->text();
    // An empty list leaves every tile as it was.
    m_page->slotUpdateModeItemText({});
    EXPECT_EQ(Description(2)->text(), before);
    m_page->slotUpdateModeItemText({Remote(kModeRemovable, "新", "追加")});
    EXPECT_EQ(Title(2)->text(), "新");
    // A late description is appended after the existing paragraphs, while the title is replaced.
    EXPECT_EQ(Description(2)->text(), before + "<p>追加</p>");
    EXPECT_EQ(Title(3)->text(), kBuiltInTitles[3]);
}

TEST_F(CModeSelectWidgetTest, CopyLinkPutsTheMachineIdentifierOnTheClipboard)
{
    Build();
    // Only the log server's checked load reaches the telemetry library; none
    // happened here, so there is no identifier to show.
    const QString mid;
    EXPECT_EQ(m_page->findChild<QLabel*>("pDescriptionContentLabel")->text(), mid);
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    // Seeding the clipboard shows that activating the link overwrote it, here with an empty
    // string.
    clipboard->setText("before");
    CHyperlinkLabel* link = m_page->findChild<CHyperlinkLabel*>();
    ASSERT_NE(link, nullptr);
    // Emitting linkActivated directly stands for the user's click on the link.
    emit link->linkActivated("#");
    EXPECT_EQ(clipboard->text(), mid);
}

TEST_F(CModeSelectWidgetTest, PhoneAndSceneSlotsReportTheirCodes)
{
    Build();
    QSignalSpy returned(m_page, &CModeSelectWidget::signalModeSelectReturn);
    // Each slot emits its own code once, and the codes arrive in call order.
    m_page->slotPhoneRecovery(true);
    m_page->slotChangeScene(QString());
    ASSERT_EQ(returned.count(), 2);
    EXPECT_EQ(returned.at(0).at(0).toInt(), kModeSelectPhone);
    EXPECT_EQ(returned.at(1).at(0).toInt(), kModeSelectWizard);
}

}  // namespace
