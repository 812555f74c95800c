// Tells the user that the drive chosen to scan is no longer there, as every
// start that cannot find its drive does (a scan, a partition search, a rescan),
// or that it stopped answering: such a drive may answer again, and is not
// called removed.
#pragma once

class QWidget;

enum class eDriveLoss { Gone, Silent };

void TellDriveGone(QWidget* parent, eDriveLoss loss = eDriveLoss::Gone);
