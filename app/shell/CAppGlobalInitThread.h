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

    // The recovery log in logFolder ("/"-ended) for a start at stamp
    // ("yyyy-MM-dd hh-mm-ss"): every older recovery log but the newest is
    // deleted first. The engine logger is then opened on it.
    static std::string CreateAppRecoveryLog(const std::string& logFolder, const std::string& stamp);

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
