// The search settings popup, its panels, the search box and the search
// history file. Every case keeps its history file in a folder of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

#include "CButtonUnderlineWidget.h"
#include "CCustomCalendarWidget.h"
#include "CDateSearchWidget.h"
#include "CFileSearchSelectButton.h"
#include "CIconTextButton.h"
#include "CPopupTitleBarWidget.h"
#include "CSearchLineEdit.h"
#include "CSearchSettingWidget.h"
#include "CSizeSearchWidget.h"

namespace {

// Each case gets a fresh temporary folder, so no history file is carried from one case into
// another.
class SearchSettingTest : public ::testing::Test {
protected:
    // A popup over this case's history file; deleting it writes the file.
    std::unique_ptr<CSearchSettingWidget> Popup() { return std::make_unique<CSearchSettingWidget>(nullptr, Path()); }

    QString Path() const { return m_folder.filePath("SearchHistoryConfig.ini"); }

    // Stores entries for one kind through a popup, as the results page does.
    void Store(int kind, const QStringList& oldestFirst)
    {
        auto popup = Popup();
        popup->Initialize(kind, QString());
        for (const QString& text : oldestFirst) popup->AddSearchHistory(text);
    }

    // The file is read with QSettings directly, apart from any popup, to show what was actually
    // written to disk.
    QStringList GroupKeys(const QString& group)
    {
        QSettings settings(Path(), QSettings::IniFormat);
        settings.beginGroup(group);
        return settings.childKeys();
    }

    QTemporaryDir m_folder;
};

// These are all the group and other bits, so masking with them leaves only what people other than
// the owner may do.
const QFile::Permissions kOthersAndGroup =
    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

mode_t ModeOf(const QString& path)
{
    // lstat reports on a link itself rather than on its target, and masking with 07777 keeps the
    // permission and special bits only.
    struct stat info {};
    EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode & 07777;
}

// Only push buttons are counted; spacers and other layout items are skipped.
QList<QPushButton*> ChipsOf(QHBoxLayout* row)
{
    QList<QPushButton*> chips;
    for (int i = 0; i < row->count(); ++i)
        if (auto* chip = qobject_cast<QPushButton*>(row->itemAt(i)->widget())) chips.append(chip);
    return chips;
}

TEST(GetSearchPlaceholderText, GivesEachKindsTextAndNothingElsewhere)
{
    const struct {
        int kind;
        const char* text;
    } kCases[] = {{0, "请输入文件名"},
                  {1, "请选择下方文件大小区间"},
                  {2, "请选择文件修改时间"},
                  {3, "请输入文件格式"},
                  {4, ""},
                  {-1, ""}};
    // Kind 4 and kind -1 lie outside the four kinds and give an empty text.
    for (const auto& c : kCases) EXPECT_EQ(GetSearchPlaceholderText(c.kind), QString::fromUtf8(c.text)) << c.kind;
}

TEST_F(SearchSettingTest, TheSameTextTwiceKeepsOneEntryInItsFirstPlace)
{
    auto popup = Popup();
    // The second "abc" leaves the first entry where it is, so the list reads newest first as
    // "ABC", "report", "abc"; "ABC" differs in case and counts as a new text.
    for (const char* text : {"abc", "report", "abc", "ABC"}) popup->AddSearchHistory(text);
    EXPECT_EQ(popup->History(kSearchKindName), (QStringList{"ABC", "report", "abc"})) << "case counts";
}

TEST_F(SearchSettingTest, AnEmptyOrBlankTextAddsNothing)
{
    auto popup = Popup();
    popup->AddSearchHistory("");
    // Text made only of spaces and a tab counts as empty and adds nothing.
    popup->AddSearchHistory("   \t");
    EXPECT_TRUE(popup->History(kSearchKindName).isEmpty());
}

TEST_F(SearchSettingTest, TextsGoToTheListOfTheCurrentKind)
{
    Store(kSearchKindTime, {"2023.5.1-2023.6.30"});
    Store(kSearchKindFormat, {"jpg"});
    auto popup = Popup();
    EXPECT_EQ(popup->History(kSearchKindTime), QStringList{"2023.5.1-2023.6.30"});
    EXPECT_EQ(popup->History(kSearchKindFormat), QStringList{"jpg"});
    EXPECT_TRUE(popup->History(kSearchKindName).isEmpty());
    // The time kind is stored under the FileDateHistory group, with a single key, search_history0.
    EXPECT_EQ(GroupKeys("FileDateHistory"), QStringList{"search_history0"});
}

// Adding past ten entries is allowed in memory; only the write on destruction cuts the list to
// ten, dropping the oldest.
TEST_F(SearchSettingTest, TheTenEntryCapAppliesWhenThePopupIsDestroyed)
{
    QStringList ten;
    for (int i = 1; i <= 10; ++i) ten.append(QString("name%1").arg(i));
    Store(kSearchKindName, ten);
    {
        auto popup = Popup();
        ASSERT_EQ(popup->History(kSearchKindName).size(), 10);
        popup->AddSearchHistory("eleventh");
        EXPECT_EQ(popup->History(kSearchKindName).size(), 11) << "the list in memory has no bound";
    }
    auto next = Popup();
    const QStringList history = next->History(kSearchKindName);
    // After the cut, the newest entry, "eleventh", leads and "name1" is gone, so "name2" is the
    // last entry.
    ASSERT_EQ(history.size(), 10);
    EXPECT_EQ(history.first(), "eleventh");
    EXPECT_EQ(history.last(), "name2") << "the oldest entry is dropped";
}

TEST_F(SearchSettingTest, ClearingOneGroupLeavesTheOthersInTheFile)
{
    Store(kSearchKindName, {"a"});
    Store(kSearchKindSize, {"0-100KB"});
    Store(kSearchKindTime, {"2023.5.1-"});
    Store(kSearchKindFormat, {"png"});
    auto popup = Popup();
    popup->Initialize(kSearchKindSize, "0-100KB");
    // Clearing rewrites the file at once rather than waiting for the popup to be destroyed, and it
    // clears only the size group.
    popup->Panel(kSearchKindSize)->ClearButton()->click();
    EXPECT_TRUE(GroupKeys("FileSizeHistory").isEmpty()) << "the file changes at once";
    for (const char* group : {"FileNameHistory", "FileDateHistory", "FileFormatHistory"})
        EXPECT_EQ(GroupKeys(group), QStringList{"search_history0"}) << group;
    EXPECT_TRUE(popup->History(kSearchKindSize).isEmpty());
    EXPECT_FALSE(popup->History(kSearchKindName).isEmpty());
    CSearchTypeSetting* panel = popup->Panel(kSearchKindSize);
    // With its list empty, the panel shows the empty-history picture in place of the chips.
    EXPECT_TRUE(panel->EmptyHistoryPicture()->isVisibleTo(panel));
    EXPECT_FALSE(panel->HistoryContainer()->isVisibleTo(panel));
}

TEST_F(SearchSettingTest, AnEmptyHistoryShowsThePictureAndNoClearButton)
{
    auto popup = Popup();
    CSearchTypeSetting* panel = popup->Panel(kSearchKindName);
    EXPECT_TRUE(panel->EmptyHistoryPicture()->isVisibleTo(panel));
    EXPECT_FALSE(panel->ClearButton()->isVisibleTo(panel));
}

TEST_F(SearchSettingTest, TenChipsLieInRowsOfThreeThreeThreeAndOne)
{
    QStringList ten;
    // Nine short names and one long one are stored; newest first puts the long name at the head of
    // row 0 and "n0" alone in row 3.
    for (int i = 0; i < 9; ++i) ten.append(QString("n%1").arg(i));
    ten.append("a very long file name that cannot fit in a chip.docx");
    Store(kSearchKindName, ten);
    auto popup = Popup();
    CSearchTypeSetting* panel = popup->Panel(kSearchKindName);
    const int expected[] = {3, 3, 3, 1};
    for (int row = 0; row < CSearchTypeSetting::kHistoryRows; ++row)
        EXPECT_EQ(ChipsOf(panel->HistoryRow(row)).size(), expected[row]) << "row " << row;
    QPushButton* longChip = ChipsOf(panel->HistoryRow(0)).first();
    EXPECT_EQ(longChip->text(), ten.last()) << "newest first";
    // A long text gives a chip of a fixed 100 pixels, while a short one is its text width plus 40.
    EXPECT_EQ(longChip->width(), 100);
    QPushButton* shortChip = ChipsOf(panel->HistoryRow(3)).first();
    EXPECT_EQ(shortChip->width(), panel->fontMetrics().horizontalAdvance(shortChip->text()) + 40);
}

TEST_F(SearchSettingTest, TextsOutsideGb2312SurviveTheHistoryFile)
{
    // These texts, given as UTF-8 bytes, must come back unchanged after a write and a read of the
    // file.
    const QStringList texts{QString::fromUtf8("Caf\xC3\xA9"), QString::fromUtf8("\xE9\xAB\x94"),
                            QString::fromUtf8("\xF0\x9F\x98\x80 photos"), QString::fromUtf8("照片")};
    Store(kSearchKindName, texts);
    auto popup = Popup();
    QStringList newestFirst(texts.rbegin(), texts.rend());
    EXPECT_EQ(popup->History(kSearchKindName), newestFirst);
}

TEST_F(SearchSettingTest, AGb2312FileIsReadUnchanged)
{
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[FileNameHistory]\nsearch_history0=");
    // The value is written in GB2312 bytes by hand, and the popup must read it as the same text.
    file.write(QTextCodec::codecForName("GB2312")->fromUnicode(QString::fromUtf8("照片")));
    file.write("\n");
    file.close();
    EXPECT_EQ(Popup()->History(kSearchKindName), QStringList{QString::fromUtf8("照片")});
}

// The history tells what the user looked for: its owner's alone, whatever
// the file-creation mask, and still written through a temporary file that
// takes its name, so no other name is left behind.
TEST_F(SearchSettingTest, TheHistoryFileIsReadAndWrittenByItsOwnerAlone)
{
    // A umask of 022 would leave a plain new file at 0644; expecting 0600 shows that the write
    // sets the mode itself.
    const mode_t oldMask = umask(022);
    Store(kSearchKindName, {"tax return 2023"});
    EXPECT_EQ(QFileInfo(Path()).permissions() & kOthersAndGroup, QFile::Permissions()) << "a new history";
    EXPECT_EQ(ModeOf(Path()), 0600u);

    ASSERT_TRUE(QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                  QFile::ReadOther));  // as earlier versions left it
    // Rewriting a file left at 0644 must bring it back to 0600 and keep the earlier name entry.
    Store(kSearchKindFormat, {"pdf"});
    EXPECT_EQ(ModeOf(Path()), 0600u) << "a history left readable by everyone";
    EXPECT_EQ(Popup()->History(kSearchKindName), QStringList{"tax return 2023"}) << "and nothing lost";

    ASSERT_EQ(chmod(QFile::encodeName(Path()).constData(), 0644), 0);
    {
        auto popup = Popup();
        popup->Initialize(kSearchKindName, QString());
        // RemoveHistory writes the file too, so it must also restore 0600.
        popup->RemoveHistory();
        EXPECT_EQ(ModeOf(Path()), 0600u) << "clearing writes the file too";
    }
    umask(oldMask);
    // Only the history file is left, hidden entries included, so no temporary file outlives a
    // write.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"SearchHistoryConfig.ini"});
}

TEST_F(SearchSettingTest, NothingToKeepMakesNoHistoryFile)
{
    // A popup destroyed with no entries must not create a file.
    Popup().reset();
    EXPECT_FALSE(QFileInfo::exists(Path()));
}

// The program may run as root: a link at the history's name is never
// written through.
TEST_F(SearchSettingTest, AHistoryFileThatIsALinkIsNotWrittenThrough)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("victim.conf");
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept\n");
    file.close();
    // The history path is made a link to a file in another folder; after a write, that file must
    // still read "kept" and the path must still be a link.
    ASSERT_TRUE(QFile::link(victim, Path()));
    Store(kSearchKindName, {"secret"});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "kept\n");
    EXPECT_TRUE(QFileInfo(Path()).isSymLink());
}

TEST_F(SearchSettingTest, OpeningOnTheSizeKindChecksTheNamedPreset)
{
    const struct {
        const char* text;
        int checked;
    } kCases[] = {{"", 4}, {"0-100KB", 0}, {"100MB-1GB", 3}, {"0-100kb", 4}, {"2023.5.1-", 4}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        auto popup = Popup();
        popup->Initialize(kSearchKindSize, QString::fromUtf8(c.text));
        for (int i = 0; i < CSizeSearchWidget::kPresetCount; ++i)
            EXPECT_EQ(popup->SizePanel()->Preset(i)->GetCheckState(), i == c.checked) << i;
        EXPECT_EQ(popup->CurrentKind(), kSearchKindSize);
        EXPECT_TRUE(popup->Panel(kSearchKindSize)->isVisibleTo(popup.get()));
        EXPECT_FALSE(popup->Panel(kSearchKindName)->isVisibleTo(popup.get()));
    }
}

TEST_F(SearchSettingTest, TheTabsStandNameTimeSizeFormatAndReportTheirKind)
{
    auto popup = Popup();
    popup->show();
    QApplication::processEvents();
    EXPECT_LT(popup->Tab(kSearchKindName)->x(), popup->Tab(kSearchKindTime)->x());
    EXPECT_LT(popup->Tab(kSearchKindTime)->x(), popup->Tab(kSearchKindSize)->x());
    EXPECT_LT(popup->Tab(kSearchKindSize)->x(), popup->Tab(kSearchKindFormat)->x());
    QSignalSpy reports(popup.get(), &CSearchSettingWidget::signalSearchSettingReturn);
    // The name kind comes twice, so clicking the tab already shown must report again; every report
    // carries the placeholder text, the kind and two true flags.
    for (int kind : {kSearchKindTime, kSearchKindSize, kSearchKindFormat, kSearchKindName, kSearchKindName}) {
        SCOPED_TRACE(kind);
        reports.clear();
        QTest::mouseClick(popup->Tab(kind)->findChild<QPushButton*>(), Qt::LeftButton);
        ASSERT_EQ(reports.count(), 1) << "a click on the kind shown reports it again";
        EXPECT_EQ(reports[0][0].toString(), GetSearchPlaceholderText(kind));
        EXPECT_EQ(reports[0][1].toInt(), kind);
        EXPECT_TRUE(reports[0][2].toBool());
        EXPECT_TRUE(reports[0][3].toBool());
        EXPECT_EQ(popup->CurrentKind(), kind);
        EXPECT_TRUE(popup->Panel(kind)->isVisible());
    }
}

TEST_F(SearchSettingTest, EachChoiceIsReportedOnce)
{
    Store(kSearchKindSize, {"10MB-100MB"});
    auto popup = Popup();
    popup->Initialize(kSearchKindSize, "");
    QSignalSpy reports(popup.get(), &CSearchSettingWidget::signalSearchSettingReturn);
    // Taking the last report empties the spy as the test goes on, so an empty spy at the end shows
    // that each action reported once.
    const auto last = [&reports] { return reports.takeLast(); };

    QTest::mouseClick(popup->Panel(kSearchKindSize)->HistoryContainer()->findChild<QPushButton*>(), Qt::LeftButton);
    // A history chip reports its text and kind, with the third argument false and the fourth true.
    EXPECT_EQ(last(), (QVariantList{"10MB-100MB", kSearchKindSize, false, true})) << "history chip";

    // Preset 1 reports "100KB-10MB" and leaves it the only checked preset.
    QTest::mouseClick(popup->SizePanel()->Preset(1), Qt::LeftButton);
    EXPECT_EQ(last(), (QVariantList{"100KB-10MB", kSearchKindSize, false, true})) << "size preset";
    for (int i = 0; i < CSizeSearchWidget::kPresetCount; ++i)
        EXPECT_EQ(popup->SizePanel()->Preset(i)->GetCheckState(), i == 1);

    popup->TitleBar()->CloseButton()->click();
    // The close button reports an empty text, kSearchKindClosed and two false flags.
    EXPECT_EQ(last(), (QVariantList{"", kSearchKindClosed, false, false})) << "close button";
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(SearchSettingTest, DatesAreReportedAsARangeAndAnEndBeforeTheStartIsRefused)
{
    auto popup = Popup();
    popup->Initialize(kSearchKindTime, "");
    CDateSearchWidget* panel = popup->DatePanel();
    QSignalSpy reports(popup.get(), &CSearchSettingWidget::signalSearchSettingReturn);
    auto* startField = panel->findChild<QLineEdit*>("searchDateStartSetting");
    auto* endField = panel->findChild<QLineEdit*>("searchDateEndSetting");

    // A start date alone reports an open range, "2023.5.10-", with the fourth argument false.
    panel->slotSetCalendarTime(QDate(2023, 5, 10), CCustomCalendarWidget::kModeStart);
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.takeFirst(), (QVariantList{"2023.5.10-", kSearchKindTime, false, false}));
    EXPECT_EQ(startField->text(), "2023.5.10");

    panel->Calendar()->show();
    // An end before the start is refused: no report, the end field stays empty and the calendar
    // stays open.
    panel->slotSetCalendarTime(QDate(2023, 5, 9), CCustomCalendarWidget::kModeEnd);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(endField->text().isEmpty());
    EXPECT_EQ(startField->text(), "2023.5.10");
    EXPECT_TRUE(panel->Calendar()->isVisible()) << "the calendar stays open";

    // A valid end reports the full range with the fourth argument true and closes the calendar.
    panel->slotSetCalendarTime(QDate(2023, 6, 30), CCustomCalendarWidget::kModeEnd);
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.takeFirst(), (QVariantList{"2023.5.10-2023.6.30", kSearchKindTime, false, true}));
    EXPECT_FALSE(panel->Calendar()->isVisible());
}

TEST_F(SearchSettingTest, OnlyAnEndDateSearchesAtOnce)
{
    auto popup = Popup();
    popup->Initialize(kSearchKindTime, "");
    QSignalSpy reports(popup.get(), &CSearchSettingWidget::signalSearchSettingReturn);
    // An end with no start reports "-2023.6.30" with the fourth argument true.
    popup->DatePanel()->slotSetCalendarTime(QDate(2023, 6, 30), CCustomCalendarWidget::kModeEnd);
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.takeFirst(), (QVariantList{"-2023.6.30", kSearchKindTime, false, true}));
}

TEST(CSearchLineEdit, ALeftPressHidesThePlaceholderUntilTheMouseLeaves)
{
    CSearchLineEdit box(nullptr, "first");
    QSignalSpy clicks(&box, &CSearchLineEdit::signalSearchLineEditClick);
    // A right press leaves the placeholder shown, a left press clears it, and both presses are
    // reported.
    QTest::mousePress(&box, Qt::RightButton);
    EXPECT_EQ(box.placeholderText(), "first");
    QTest::mousePress(&box, Qt::LeftButton);
    EXPECT_EQ(box.placeholderText(), "");
    EXPECT_EQ(clicks.count(), 2) << "every press is reported";
    // A Leave event brings back the stored placeholder.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&box, &leave);
    EXPECT_EQ(box.placeholderText(), "first");
    // An empty text brings back the stored placeholder, while a non-empty one replaces it.
    box.ResetPlaceholderText("");
    EXPECT_EQ(box.placeholderText(), "first") << "an empty text re-applies the stored one";
    box.ResetPlaceholderText("second");
    EXPECT_EQ(box.placeholderText(), "second");
}

}  // namespace
