// The way the scan benchmark takes through one image in each scan mode: the
// drive list of the mode, the image's own row (the whole disk for a deep
// scan, a volume for the others) and, in the lost-partition mode, the
// search of that disk and the first partition it found. Shared with the
// tests that take every way over images nobody touched.
#pragma once

#include <string>

#include "FacadeRun.h"

struct tagImageRoad {
    int driveRow = -1;        // the image's row in the mode's drive list
    int scanRow = -1;         // the row the scan takes: a found partition's in the lost-partition mode
    std::string failure;      // why there is no way, when scanRow is -1
    bool sourceLost = false;  // the disk went during the partition search
};

// Chooses the rows; the scan itself is left to the caller (CFacadeRun::Scan).
tagImageRoad ChooseImageRoad(CFacadeRun& run, CDataRecoveryScanDriver& driver, const std::string& image,
                             E_CHOOSE_BUTTON_INDEX mode);
