// Tells the user that the drive chosen to scan is no longer there, as every
// start that cannot find its drive does (a scan, a partition search, a rescan).
#pragma once

class QWidget;

void TellDriveGone(QWidget* parent);
