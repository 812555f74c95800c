// Which saved scan record is offered for a drive: records named and timed by
// the test in the record folder beside the program. A record's last-read
// time is its access time, set with utimensat (relatime mounts would not move
// it on reading).
#include "ScanRecordQuery.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Two days, the offer window below, is 48 * 3600 = 172800 seconds.
constexpr qint64 kHour = 3600;

// Each case writes empty record files into the record folder, sets their access times against one
// fixed now, and looks them up through QueryScanResult; TearDown removes what the case wrote.
class ScanRecordQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkpath also succeeds when the folder is already there.
        ASSERT_TRUE(QDir().mkpath(GetScanRecordPath()));
        // The cases run side by side: each names its drives after its process.
        m_tag = QString::number(QCoreApplication::applicationPid());
        // Ages are whole seconds: start early in a second so none ticks over meanwhile.
        ASSERT_TRUE(QTest::qWaitFor([] { return QDateTime::currentMSecsSinceEpoch() % 1000 < 100; }, 1200));
        // Taken once, so every age a case writes counts from the same second.
        m_now = QDateTime::currentSecsSinceEpoch();
    }
    void TearDown() override
    {
        // Only this case's files are removed, leaving records of processes running alongside.
        for (const QString& name : m_written) QFile::remove(GetScanRecordPath() + name);
    }

    // A record of the drive key, last read the given seconds ago.
    QString Write(const QString& key, const QString& tail, qint64 readSecondsAgo,
                  const QString& time = "2026-03-01 at-10-20-30")
    {
        // Name is the key, a dash, the time stamp, then the tail; the cases treat -c.tvr as a
        // complete record and -h.tvr as a stopped scan.
        const QString name = key + "-" + time + tail;
        QFile file(GetScanRecordPath() + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        const QByteArray path = QFile::encodeName(file.fileName());
        // times[0] puts the access time at m_now minus the age with no nanoseconds; UTIME_OMIT in
        // times[1] leaves the modification time alone. An age of 3600 gives an access time one
        // hour before m_now.
        const struct timespec times[2] = {{static_cast<time_t>(m_now - readSecondsAgo), 0}, {0, UTIME_OMIT}};
        EXPECT_EQ(utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        m_written << name;
        return name;
    }
    // The record the drive is offered; every record here is of the chosen disk unless fit says otherwise.
    static bool Offered(
        const QString& drive, QString& found, const RecordFit& fit = [](const QString&) { return eRecordFit::Same; })
    {
        // The unnamed result is dropped here; only the last test reads it.
        bool unnamed = false;
        return QueryScanResult(drive, fit, found, unnamed);
    }
    // The tag leads, so one drive's name can begin another's.
    QString Drive(const char* name) const { return m_tag + QString::fromUtf8(name); }

    // Process id as text, leading every drive name so parallel runs never share a record.
    QString m_tag;
    qint64 m_now = 0;
    // Every name this case wrote, for TearDown.
    QStringList m_written;
};

TEST_F(ScanRecordQueryTest, RecordsAreOfferedWithinTwoDaysOfTheirLastRead)
{
    struct tagCase {
        const char* why;
        qint64 readSecondsAgo;
        bool offered;
    };
    // Offered at 1 second and at 172799 seconds, not at 0 or at 172800: the age must be at least
    // one second and below two days.
    const tagCase kCases[] = {
        {"read this second", 0, false},           {"read a second ago", 1, true},
        {"read an hour ago", kHour, true},        {"the last offered second", 172799, true},
        {"read 48 hours ago", 48 * kHour, false},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // A drive of its own per case, so an earlier case's record cannot answer a later one.
        const QString drive = Drive("disk7s") + QString::number(c.readSecondsAgo);
        const QString name = Write(ScanRecordKey(drive), "-c.tvr", c.readSecondsAgo);
        QString found;
        EXPECT_EQ(Offered(drive, found), c.offered);
        if (c.offered) {
            EXPECT_EQ(found, name) << "the name, not the path";
        }
    }
}

TEST_F(ScanRecordQueryTest, OnlyCompleteRecordsOfTheSameDriveAreOffered)
{
    // The drive (C:) is looked up under key (C-), the colon made a dash as the key test below
    // checks.
    const QString colon = Drive("(C:)");
    Write(Drive("(C-)"), "-c.tvr", kHour);
    QString found;
    ASSERT_TRUE(Offered(colon, found)) << "a drive with a colon is looked up with its key";
    EXPECT_TRUE(found.startsWith(Drive("(C-)") + "-2026-03-01 at-"));

    Write(Drive("disk2s10"), "-c.tvr", kHour);
    // disk2s10 begins with disk2s1, yet a record of the one must not be offered for the other.
    EXPECT_FALSE(Offered(Drive("disk2s1"), found)) << "another drive whose name begins the same";
    Write(Drive("disk3s1"), "-h.tvr", kHour);
    EXPECT_FALSE(Offered(Drive("disk3s1"), found)) << "a stopped scan";
    // Written without the tag, so these area records are shared with parallel runs; none may be
    // offered.
    for (const char* area : {"桌面", "回收站", "自定义位置"}) {
        SCOPED_TRACE(area);
        Write(QString::fromUtf8(area), "-c.tvr", kHour);
        EXPECT_FALSE(Offered(QString::fromUtf8(area), found)) << "an area names no single drive";
    }
    // An empty drive name is never offered.
    EXPECT_FALSE(Offered(QString(), found));
}

TEST_F(ScanRecordQueryTest, TheNewestRecordIsOfferedFirst)
{
    const QString key = ScanRecordKey(Drive("disk4s2"));
    // Written out of time order with one access time, so the newest must be picked by the time in
    // its name.
    for (const char* time : {"2026-03-01 at-10-20-30", "2026-03-02 at-08-00-00", "2026-02-28 at-23-59-59"})
        Write(key, "-c.tvr", kHour, time);
    QString found;
    ASSERT_TRUE(Offered(Drive("disk4s2"), found));
    EXPECT_EQ(found, key + "-2026-03-02 at-08-00-00-c.tvr");
    // The time is parsed from the record name; a name with none gives an invalid QDateTime.
    EXPECT_EQ(GetStrTime2Tm(found), QDateTime(QDate(2026, 3, 2), QTime(8, 0, 0)));
    EXPECT_FALSE(GetStrTime2Tm("notes.txt").isValid());
    // SortScanData(a, b) is true when a goes first: newer before older, a timed record before a
    // name with no time, and false for equal names.
    EXPECT_TRUE(SortScanData(found, key + "-2026-03-01 at-10-20-30-c.tvr"));
    EXPECT_TRUE(SortScanData(found, "notes.txt")) << "a record before a name without a time";
    EXPECT_FALSE(SortScanData(found, found));
}

TEST(ScanRecordStoreTest, RecordKeyKeepsOneFileNameComponent)
{
    struct Case {
        const char* why;
        QString name;
        QString key;
    };
    // Slash, backslash, colon, NUL and control characters, 0x7F included, each become one dash;
    // other characters stay. "a\nb\x1f" plus 0x7F gives a-b--.
    const Case kCases[] = {
        {"drive letter", "C:", "C-"},
        {"plain label", "DATA", "DATA"},
        {"slash", "../../etc", "..-..-etc"},
        {"backslash", "a\\b", "a-b"},
        {"NUL", QString("a") + QChar(0) + "b", "a-b"},
        {"control characters", QString("a\nb\x1f") + QChar(0x7F), "a-b--"},
        {"wide characters stay", QString::fromUtf8("照片:盘"), QString::fromUtf8("照片-盘")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ScanRecordKey(c.name), c.key);
        // No key can add a path component below the record folder.
        EXPECT_FALSE(ScanRecordKey(c.name).contains('/'));
    }
}

TEST(ScanRecordStoreTest, RecordFolderIsBesideTheProgram)
{
    // The path ends in a slash, so record names are appended straight on, as Write does.
    EXPECT_EQ(GetScanRecordPath(), QCoreApplication::applicationDirPath() + "/SaveScan/");
}

}  // namespace

// A record that failed to load is not offered again in the run: the older
// record of the drive is, and none once that one failed too.
TEST_F(ScanRecordQueryTest, ARecordThatFailedToLoadIsNotOfferedAgain)
{
    const QString drive = Drive("UNREADABLE");
    const QString key = ScanRecordKey(drive);
    const QString newer = Write(key, "-c.tvr", kHour, "2026-03-02 at-08-00-00");
    const QString older = Write(key, "-c.tvr", kHour, "2026-03-01 at-10-20-30");
    QString found;
    ASSERT_TRUE(Offered(drive, found));
    EXPECT_EQ(found, newer);
    // Marking takes the full path while found holds only the name.
    MarkScanRecordUnreadable(GetScanRecordPath() + newer);
    ASSERT_TRUE(Offered(drive, found));
    EXPECT_EQ(found, older);
    MarkScanRecordUnreadable(GetScanRecordPath() + older);
    // With both records marked, the drive has nothing left to offer in this run.
    EXPECT_FALSE(Offered(drive, found));
}

TEST_F(ScanRecordQueryTest, OnlyARecordOfTheChosenDiskIsOfferedWhereLabelsAreAlike)
{
    // Two disks whose volumes carry one label share the record key.
    const QString drive = Drive("BENCHNTFS");
    const QString key = ScanRecordKey(drive);
    const QString otherDisk = Write(key, "-c.tvr", kHour, "2026-03-02 at-08-00-00");
    const QString olderRecord = Write(key, "-c.tvr", kHour, "2026-03-01 at-10-20-30");
    const QString ownDisk = Write(key, "-c.tvr", kHour, "2026-02-28 at-23-59-59");
    struct tagCase {
        const char* why;
        eRecordFit otherDisk, olderRecord, ownDisk;
        bool offered;
        QString found;
        bool unnamed;
    };
    const tagCase kCases[] = {
        {"the newest of another disk is passed over", eRecordFit::Other, eRecordFit::Other, eRecordFit::Same, true,
         ownDisk, false},
        {"a record naming no disk is offered as such", eRecordFit::Other, eRecordFit::Unnamed, eRecordFit::Same, true,
         olderRecord, true},
        {"none of the chosen disk", eRecordFit::Other, eRecordFit::Other, eRecordFit::Other, false, QString(), false},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // Records the test wrote get the case's verdict; any other path is judged Other.
        const RecordFit fit = [&](const QString& path) {
            if (path == GetScanRecordPath() + otherDisk) return c.otherDisk;
            if (path == GetScanRecordPath() + olderRecord) return c.olderRecord;
            // In the first case the two newer records are Other, so the oldest, ownDisk, is
            // offered; in the second, olderRecord is Unnamed and is taken before the older Same
            // record, with unnamed set.
            return path == GetScanRecordPath() + ownDisk ? c.ownDisk : eRecordFit::Other;
        };
        QString found;
        // Starts as the opposite of the expected value, so the check proves QueryScanResult wrote
        // it.
        bool unnamed = !c.unnamed;
        EXPECT_EQ(QueryScanResult(drive, fit, found, unnamed), c.offered);
        // found and unnamed are not checked when nothing is offered.
        if (!c.offered) continue;
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(unnamed, c.unnamed);
    }
}
