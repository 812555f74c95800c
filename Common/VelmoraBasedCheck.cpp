/*
 * Hands each failed VELMORA_CHECK unchanged to the shared core's FailCheck.
 */
#include "VelmoraBasedCheck.h"

#include "Core/CoreCheck.h"

namespace VelmoraBased {

void FailCheck(const char* what, const char* file, int line) noexcept { BaseCore::FailCheck(what, file, line); }

}  // namespace VelmoraBased
