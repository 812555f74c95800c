#include "ScanRecordQuery.h"

#include <fcntl.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include "noreplace/RenameNoReplace.h"

namespace {

// What an unsound record's name takes when it is set aside.
constexpr char kAsideSuffix[] = ".damaged";

// Just under two days: an older record may no longer match the disk.
constexpr qint64 kNewestReadSeconds = 1;
constexpr qint64 kOldestReadSeconds = 172799;

const QRegularExpression& RecordTime()
{
    static const QRegularExpression time("-(\\d{4}-\\d{2}-\\d{2} at-\\d{2}-\\d{2}-\\d{2})-[ch]\\.tvr$");
    return time;
}

// The records that failed to load in this run, by absolute path.
QSet<QString>& UnreadableRecords()
{
    static QSet<QString> records;
    return records;
}

bool IsArea(const QString& driveName)
{
    return driveName == QStringLiteral("回收站") || driveName == QStringLiteral("桌面") ||
           driveName == QStringLiteral("自定义位置");
}

}  // namespace

QString GetScanRecordPath() { return QCoreApplication::applicationDirPath() + "/SaveScan/"; }

QString ScanRecordKey(const QString& driveName)
{
    QString key = driveName;
    for (QChar& c : key) {
        if (c == ':' || c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) c = '-';
    }
    return key;
}

QDateTime GetStrTime2Tm(const QString& recordName)
{
    const QRegularExpressionMatch match = RecordTime().match(recordName);
    if (!match.hasMatch()) return QDateTime();
    return QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd 'at'-HH-mm-ss"));
}

bool SortScanData(const QString& first, const QString& second)
{
    const QDateTime a = GetStrTime2Tm(first);
    const QDateTime b = GetStrTime2Tm(second);
    if (a.isValid() != b.isValid()) return a.isValid();
    if (a.isValid() && a != b) return a > b;
    return first < second;
}

void MarkScanRecordUnreadable(const QString& path)
{
    if (!path.isEmpty()) UnreadableRecords().insert(QFileInfo(path).absoluteFilePath());
}

void SetScanRecordAside(const QString& path)
{
    MarkScanRecordUnreadable(path);
    const QFileInfo record(path);
    // A record the user picked elsewhere is the user's file: it stays where it is.
    if (path.isEmpty() || record.absolutePath() != QFileInfo(GetScanRecordPath()).absolutePath()) return;
    const QByteArray from = QFile::encodeName(record.absoluteFilePath());
    const QByteArray to = from + kAsideSuffix;
    // Never over a file of that name: an earlier one set aside stays as it was.
    noreplace::RenameNoReplace(AT_FDCWD, from.constData(), to.constData());
}

bool QueryScanResult(const QString& driveName, const RecordFit& fit, QString& fileName, bool& unnamed)
{
    if (driveName.isEmpty() || IsArea(driveName)) return false;
    // The key and the date that follows it, so "disk2s1" never takes a record of "disk2s10".
    const QRegularExpression own("^" + QRegularExpression::escape(ScanRecordKey(driveName)) +
                                 "-\\d{4}-\\d{2}-\\d{2} at-.*-c\\.tvr$");
    const QString folder = GetScanRecordPath();
    QStringList names = QDir(folder).entryList({"*"}, QDir::Files | QDir::Readable, QDir::Name);
    std::stable_sort(names.begin(), names.end(), SortScanData);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QString& name : names) {
        if (!own.match(name).hasMatch() || UnreadableRecords().contains(QFileInfo(folder + name).absoluteFilePath()))
            continue;
        const qint64 age = now - QFileInfo(folder + name).lastRead().toSecsSinceEpoch();
        if (age < kNewestReadSeconds || age > kOldestReadSeconds) continue;
        const eRecordFit found = fit(folder + name);
        if (found == eRecordFit::Other) continue;
        unnamed = found == eRecordFit::Unnamed;
        fileName = name;
        return true;
    }
    return false;
}
