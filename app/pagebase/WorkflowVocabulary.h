// The words the workflow pages and their controller share: recovery modes,
// scenes, scan types, and each page's return codes (the int a page emits
// through its ...Return signal and the controller routes to the next page).
// Signals, pages and the engine carry them as plain ints, so every enum here
// is unscoped over int and its names carry their kind.
#pragma once

// What the user asked to recover.
enum eRecoveryMode : int {
    kModeNone = -1,  // no mode chosen yet
    kModeDeleted = 0,
    kModeFormatted = 1,
    kModeRemovable = 2,  // removable disk or memory card
    kModeRecycleBin = 3,
    kModeLostPartition = 4,    // also a record imported through the main window
    kModeDeep = 5,             // also the results page's deep scan of the scanned partition
    kModeWholeDiskRescan = 6,  // the results page's deep rescan of the whole disk
};

// Which page comes first: the home page with its mode tiles, or the drive
// page hosting the wizard's area page.
enum eScene : int { kSceneHome = 6, kSceneWizard = 7 };

// How the scanning page scans, as the results page and the rebuild dialog
// read it; a recovery mode maps to one of these.
enum eScanType : int {
    kScanQuick = 0,
    kScanDeep = 1,
    kScanLostPartition = 2,
    kScanFormatted = 3,
    kScanWholeDiskRescan = 5,
};

// Whether a scan of this type carves the whole range (the rebuild dialog and
// the scanning page both ask).
inline bool IsDeepScanType(int scanType) { return scanType == kScanDeep || scanType == kScanWholeDiskRescan; }

// Home page, signalModeSelectReturn.
enum eModeSelectReturn : int { kModeSelectPhone = 1, kModeSelectTile = 2, kModeSelectWizard = 7 };

// Recommendation page, signalRecommendationReturn: back and home alike.
enum eRecommendationReturn : int { kRecommendationBack = 0 };

// File-type page, signalFileTypeSelectReturn: back and home alike, or next.
enum eFileTypeSelectReturn : int { kFileTypeSelectBack = 0, kFileTypeSelectNext = 3 };

// Drive page in the home scene, signalDriveSelectReturn. kDriveSelectRescanGone:
// a rescan page no longer finds the partition it was built for.
enum eDriveSelectReturn : int {
    kDriveSelectHome = 0,
    kDriveSelectBackToFileType = 2,
    kDriveSelectStart = 4,
    kDriveSelectDeepRecovery = 10,
    kDriveSelectRescanGone = 11,
};

// Drive page in the wizard scene, signalGuidModeReturn.
enum eGuideModeReturn : int {
    kGuideModePhone = 1,
    kGuideModeStart = 4,
    kGuideModeHomeScene = 6,
    kGuideModeScanKind = 8,
    kGuideModeLostPartition = 9,
};

// The wizard's area page inside the drive page, signalGuidePageReturn.
enum eGuidePageReturn : int { kGuidePageLostPartition = 2, kGuidePagePhone = 4 };

// Lost-partition page (a drive page built for mode 4 in the wizard scene),
// signalPartionModeReturn: back and home alike, or start.
enum ePartitionModeReturn : int { kPartitionModeBack = 7, kPartitionModeStart = 8 };

// Scan-kind page, signalScanSelectReturn: start, or back and home alike.
enum eScanSelectReturn : int { kScanSelectStart = 4, kScanSelectBack = 7 };

// Scanning page, signalDataScanReturn: left without results, results ready,
// or the chosen drive is no longer there and nothing was read.
enum eDataScanReturn : int { kDataScanBack = 3, kDataScanResults = 5, kDataScanDriveGone = 12 };

// Results page, signalDataReviewReturn. kDataReviewStay: an empty page's step
// to a deeper scan did not go on; the page itself is to be shown.
enum eDataReviewReturn : int {
    kDataReviewHome = 0,
    kDataReviewDeepScan = 4,
    kDataReviewWizard = 7,
    kDataReviewDiskScan = 11,
    kDataReviewStay = 12,
};

// The file preview on the results page: its panels' signalWatermarkReturn and
// signalPreviewResultReturn, and the preview dialog's result.
enum ePreviewReturn : int { kPreviewRecover = 1, kPreviewCopy = 5 };
