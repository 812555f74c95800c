// The application's folders and files, all beside the executable. Each value
// is worked out on first use and kept; a value once known never changes, so
// the returned reference may be kept. A value that cannot be known yet (a
// folder that cannot be created, a file that does not exist) is returned
// empty and tried again at the next call.
#pragma once

#include <string>

class CAppDir {
public:
    // The executable's folder, ending in one "/"; "/" when it cannot be told.
    static const std::string& GetAppPath();
    // "log/" and "tmp/": opened, or made, on first use by the rules of
    // AppFolder.h (a folder another user could have placed or changed is set
    // aside and a fresh one made; none is handed to another user).
    static const std::string& GetAppLogPath();
    static const std::string& GetAppTmpPath();
    // Their descriptors, open for the life of the process: files in them are
    // opened relative to these. -1 while the path is empty.
    static int GetAppLogFolder();
    static int GetAppTmpFolder();
    static const std::string& GetAppUILogFileName();
    static const std::string& GetAppConfigureFilePath();
    static const std::string& GetUserSettingFilePath();
    static const std::string& GetAppExportLogFilePath();
    // Empty while "ucs_config.ini" does not exist beside the executable.
    static const std::string& GetUCConfigureFilePath();
    // A new text each call.
    static std::string GetProductCode();

private:
    static std::string m_appPath;
    static std::string m_appLogPath;
    static std::string m_appTmpPath;
    static int m_appLogFolder;
    static int m_appTmpFolder;
    static std::string m_appUILogFileName;
    static std::string m_appConfigureFilePath;
    static std::string m_userSettingFilePath;
    static std::string m_appExportLogFilePath;
    static std::string m_ucConfigureFilePath;
};
