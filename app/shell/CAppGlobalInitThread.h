// The start-up work behind the splash: zlib for the engine, the text codec,
// the configuration and user settings, the logs, the log server and the
// remote feature switches, which get up to 5 seconds. Uninitialize() is the
// matching shutdown, run once the main window is gone.
#pragma once

#include <QThread>

#include <chrono>
#include <functional>
#include <string>

class CAppGlobalInitThread : public QThread {
    Q_OBJECT
public:
    explicit CAppGlobalInitThread(QObject* parent);

    // Releases what run() created, in the reverse of the order the rest of the
    // application relies on them; safe when run() never ran.
    static void Uninitialize();
    // Called with the name of each shutdown step once it has run (empty:
    // none). Set and used on the interface thread only.
    using ShutdownObserver = std::function<void(const char* step)>;
    static void SetShutdownObserver(ShutdownObserver observer);

    // Asks isComplete, sleeping 10 ms between questions, until it answers
    // true or limit has passed on the monotonic clock (a date change while
    // waiting neither shortens nor stretches it). True when it completed.
    static bool WaitForFeatureSwitches(const std::function<bool()>& isComplete, std::chrono::milliseconds limit);

    // The recovery log for a start at stamp ("yyyy-MM-dd hh-mm-ss") in the
    // log folder open at logFolder, whose path ("/"-ended) is logFolderPath:
    // every older recovery log but the newest is deleted first, and the
    // newest is made private (0600 at most). The new log is made relative to
    // the folder's descriptor, never through a link and never over anything
    // that stands at its name: "tolvarec_Recovery-[stamp].log", or
    // "tolvarec_Recovery-[stamp]-2.log" and so on up to -100 when that name
    // is taken, mode 0600. The engine logger then writes to it. Its path, or
    // empty when no log could be made.
    static std::string CreateAppRecoveryLog(int logFolder, const std::string& logFolderPath, const std::string& stamp);

protected:
    void run() override;

private:
    static void LoadZLib();
    static void SetTextCodec();
    static void LoadProductConfigure();
    static void LoadUserSettingConfigure();
    static void CreateAppLog();
    static void CreateAppRecoveryLog();
    static void CreateQuillon();
};
