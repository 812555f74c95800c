/*
 * Each hook's body is empty, and StartApp ignores its id.
 */
#include "CAppSingle.h"

void CAppSingle::StartApp(const wchar_t*) {}

void CAppSingle::StopApp() {}

void CAppSingle::ActiveMainWindow() {}
