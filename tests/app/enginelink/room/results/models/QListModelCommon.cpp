/*
 * Defines a free Fill function whose body calls NORV::FileSize2String from the facade calls
 * header.
 */
#include "ProductAdapter/DRFacadeCalls.h"

void Fill() { NORV::FileSize2String(0, nullptr); }
