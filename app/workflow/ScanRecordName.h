// The file name a deep scan's record is saved under in the record folder.
#pragma once

#include <QDateTime>
#include <QString>

// "<key>-yyyy-MM-dd at-HH-mm-ss-c.tvr" for a whole scan, "…-h.tvr" for a
// stopped or cut-short one; the key is the drive's record key.
QString ScanRecordFileName(const QString& key, const QDateTime& at, bool whole);
// Whether a record's name (or path) says its scan was whole: only such a
// record is ever offered for reuse.
bool IsWholeScanRecordName(const QString& name);
