// The tips the scanning page shows under its buttons during a deep scan:
// what deep scanning does, to keep an external device connected, and what
// the read-health check found.
#pragma once

#include <QString>

#include "CScanReadHealth.h"

// Rich text of the deep-scan tip.
QString DeepScanTip();
// Rich text of the keep-connected tip.
QString DeviceTip();
// Rich text of the tip for a read-health finding; the deep-scan tip when
// the scan reads normally.
QString HealthTip(eScanHealth health);
