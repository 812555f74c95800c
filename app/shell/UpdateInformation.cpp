/*
 * Resets every field by assigning a freshly defaulted record.
 */
#include "UpdateInformation.h"

void UpdateInformation::ClearData() { *this = UpdateInformation(); }
