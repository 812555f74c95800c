/*
 * Builds a record's file name from the drive key and time, and recognises whole-scan names by
 * their -c.tvr ending.
 */
#include "ScanRecordName.h"

QString ScanRecordFileName(const QString& key, const QDateTime& at, bool whole)
{
    return QString("%1-%2 at-%3").arg(key, at.toString("yyyy-MM-dd"), at.toString("HH-mm-ss")) + (whole ? "-c" : "-h") +
           ".tvr";
}

bool IsWholeScanRecordName(const QString& name) { return name.endsWith(QStringLiteral("-c.tvr")); }
