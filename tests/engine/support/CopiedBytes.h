// What a copy of these bytes noted, as the copy loop notes it.
#pragma once

#include <string>

#include "ProductAdapter/DRBlockCopy.h"

NORV::tagCopiedBytes CopiedOf(const std::string& bytes);
