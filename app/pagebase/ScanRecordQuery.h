// The store of saved scan records: their folder, the key that names a
// drive's records, and which record of a drive may be reused instead of a new
// scan (asked before a deep scan and by the results page).
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// The folder of saved scan records: the application folder and "/SaveScan/".
QString GetScanRecordPath();
// The record key of a drive: its name with every character that cannot stand
// in one file-name component ("/", "\\", ":", NUL, control characters)
// replaced by "-", so no volume label places a record outside the folder.
QString ScanRecordKey(const QString& driveName);
// The time a record's name carries ("<key>-yyyy-MM-dd at-HH-mm-ss-c.tvr");
// invalid when the name carries none.
QDateTime GetStrTime2Tm(const QString& recordName);
// Newer records first; names without a time after those with one, in name order.
bool SortScanData(const QString& first, const QString& second);
// Whether a record (by its path) was made of the chosen disk: drives of one
// label share a name, so the name alone does not tell.
enum class eRecordFit { Other, Same, Unnamed /* an older record that names no disk, of a disk alike */ };
using RecordFit = std::function<eRecordFit(const QString& path)>;
// A record that failed to load: for the rest of the run it is offered for
// no drive, so the user is not led to it again.
void MarkScanRecordUnreadable(const QString& path);
// A record whose body is unsound fails in every run: one in the record
// folder is renamed there with ".damaged" appended (no record's name ends
// so: no later run offers it); marked unreadable too, should that fail.
void SetScanRecordAside(const QString& path);
// The name (not the path) of the newest complete record of the drive in the
// record folder that fit says is of the chosen disk, not marked unreadable, last read between 1 and
// 172799 seconds ago; unnamed when that record names no disk; false when none.
// Areas that name no single drive have no record.
bool QueryScanResult(const QString& driveName, const RecordFit& fit, QString& fileName, bool& unnamed);
