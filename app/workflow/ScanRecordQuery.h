// Which saved scan record of a drive may be reused instead of a new scan:
// asked before a deep scan and by the results page.
#pragma once

#include <QDateTime>
#include <QString>

// The time a record's name carries ("<key>-yyyy-MM-dd at-HH-mm-ss-c.tvr");
// invalid when the name carries none.
QDateTime GetStrTime2Tm(const QString& recordName);
// Newer records first; names without a time after those with one, in name order.
bool SortScanData(const QString& first, const QString& second);
// The name (not the path) of the newest complete record of the drive in the
// record folder, last read between 1 and 172799 seconds ago; false when none.
// Areas that name no single drive have no record.
bool QueryScanResult(const QString& driveName, QString& fileName);
