/*
 * Keeps the process-wide selection-totals function pointer in an atomic; it is null until
 * SetSelectionTotals stores one.
 */
#include "productadaptermac/DRSelectionTotalsHook.h"

#include <atomic>

namespace NORV {

namespace {

std::atomic<DRSelectionTotals> g_totals{nullptr};

}  // namespace

void SetSelectionTotals(DRSelectionTotals totals) { g_totals.store(totals); }

DRSelectionTotals GetSelectionTotals() { return g_totals.load(); }

}  // namespace NORV
