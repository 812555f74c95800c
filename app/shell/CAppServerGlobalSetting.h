// The remote feature switches, asked for once per process at start-up, and
// the local state file "app_config.ini" that keeps the scene mode, whether a
// first start was recorded and whether the install report is still due.
// The worker writes the switches while the interface may already read them:
// flags are atomic, texts and the scene list are published under a lock and
// read as copies. Before NetwrokQueryIsComplete() is true a reader sees the
// initial values or some of the remote ones.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CServerSettingThread.h"
#include "ModeItemInfo.h"

namespace Json {
class Value;
}

class CAppServerGlobalSetting : public CServerSettingThread {
public:
    // Creates the singleton, which starts its worker, unless it exists.
    static void Initialize();
    // Stops the worker and destroys the singleton.
    static void Uninitialize();
    // Null before Initialize and after Uninitialize.
    static CAppServerGlobalSetting* GetInstance();
    // "app_config.ini" in the application folder.
    static std::string DefaultStateFilePath();

    // Reads the state file, clears its install-report key and starts the worker.
    explicit CAppServerGlobalSetting(std::string stateFilePath = DefaultStateFilePath(),
                                     tagSupportPost post = ConfiguredSupportPost(10, 0));
    ~CAppServerGlobalSetting() override;

    // Stores the scene mode and writes it to the state file.
    void SetSceneState(bool sceneMode);

    std::string SpaceScanTips() const;
    std::string RenameTitle() const;
    std::string RenameContent() const;
    std::vector<ModeItemInfo> ModeItems() const;

    std::atomic<bool> m_bFileTypeSwitch{false};
    std::atomic<bool> m_bSpaceScanSwitch{true};
    std::atomic<bool> m_bRenameSwitch{true};
    std::atomic<bool> m_bSceneMode{true};
    std::atomic<bool> m_bScanFinishDialog{true};
    std::atomic<bool> m_bFileTypeTreeDefault{false};
    std::atomic<bool> m_bFragmentMerge{false};
    std::atomic<bool> m_bScanLeftTime{false};

protected:
    std::string BuildSendData() override;
    bool ParseRes(const std::string& text) override;

private:
    void ReadStateFile();
    // Records a first start with the scene mode; on later starts writes the
    // scene mode only when writeScene is set.
    void UpdateConfigFile(bool writeScene);

    void ParseFileTypeSwitch(const Json::Value& reply);
    void ParseQuickModeSpaceScan(const Json::Value& reply);
    void ParseSceneModeDisplayTest(const Json::Value& reply);
    void ParseRecoveryModeSwitch(const Json::Value& reply);
    void ParseDataViewTreeMode(const Json::Value& reply);
    void ParseDataFragmentMerge(const Json::Value& reply);
    void ParseFileRenameSwitch(const Json::Value& reply);
    void ParseScanLeftTimeSwitch(const Json::Value& reply);
    void ParseScanFinishDialogSwitch(const Json::Value& reply);

    static std::unique_ptr<CAppServerGlobalSetting> m_pInstance;

    const std::string m_stateFilePath;
    std::atomic<bool> m_bStartRecorded{false};
    std::mutex m_configMutex;        // rewrites of the state file
    mutable std::mutex m_textMutex;  // the texts and the scene list
    std::string m_spaceScanTips;
    std::string m_renameTitle;
    std::string m_renameContent;
    std::vector<ModeItemInfo> m_modeItems;
};
