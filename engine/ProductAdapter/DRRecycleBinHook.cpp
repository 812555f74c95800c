/*
 * Keeps the installed recycle-bin reader in one atomic; it stays null until SetRecycleBinReader
 * runs.
 */
#include "ProductAdapter/DRRecycleBinHook.h"

#include <atomic>

namespace NORV {

namespace {

std::atomic<DRRecycleBinReader> g_reader{nullptr};

}  // namespace

void SetRecycleBinReader(DRRecycleBinReader reader) { g_reader.store(reader); }

DRRecycleBinReader GetRecycleBinReader() { return g_reader.load(); }

}  // namespace NORV
