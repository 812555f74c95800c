/*
 * Holds the Office text reader in an atomic pointer, so setting and reading it need no lock.
 */
#include "ProductAdapter/DROfficePreviewHook.h"

#include <atomic>

namespace NORV {

namespace {

std::atomic<DROfficePreviewText> g_reader{nullptr};

}  // namespace

void SetOfficePreviewText(DROfficePreviewText reader) { g_reader.store(reader); }

DROfficePreviewText GetOfficePreviewText() { return g_reader.load(); }

}  // namespace NORV
