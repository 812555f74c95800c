// Single-instance hooks. They do nothing: a second copy of the application
// is not kept from starting.
#pragma once

class CAppSingle {
public:
    static void StartApp(const wchar_t* id);
    static void StopApp();
    static void ActiveMainWindow();
};
