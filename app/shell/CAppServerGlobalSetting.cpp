/*
 * Holds the remote feature switches and the local state file for one process. The constructor
 * reads app_config.ini and then starts the inherited worker; BuildSendData makes that worker's
 * request and ParseRes reads its reply. Each Parse method updates its own atomic flags, or its
 * texts under m_textMutex, and a missing member leaves the value as it was. Writes to the state
 * file from the worker and from SetSceneState are serialized by m_configMutex.
 */
#include "CAppServerGlobalSetting.h"

#include <json/value.h>

#include <QSettings>
#include <QString>

#include <cstring>

#include "CAppDir.h"
#include "PrivateSettingsFile.h"

namespace {

constexpr char kStateFileName[] = "app_config.ini";
constexpr char kStateCodec[] = "GB2312";
constexpr char kSceneModeKey[] = "RecoveryTheme/Scene_mode";
constexpr char kFirstStartKey[] = "AppSatrtState/FirstStart";
constexpr char kNeedSendInstallKey[] = "AppInstallState/NeedSendInstall";
constexpr char kSwitchPath[] = "/config/index";

struct tagScenePair {
    int32_t mode;
    const char* title;
    const char* content;
};

// The scene texts in the order the scene page lists them.
// clang-format off
const tagScenePair kScenePairs[] = {
    {0, "scene_delete_title", "scene_delete_content"},
    {1, "scene_misformat_title", "scene_misformat_content"},
    {2, "scene_sdcard_title", "scene_sdcard_content"},
    {3, "scene_recycle_title", "scene_recycle_content"},
    {4, "scene_partion_title", "scene_partion_content"},
    {5, "scene_deep_title", "scene_deep_content"},
};
// clang-format on

const Json::Value* Member(const Json::Value& holder, const char* name)
{
    // Looks a member up only in an object; arrays and scalars give null rather than reaching find.
    return holder.isObject() ? holder.find(name, name + std::strlen(name)) : nullptr;
}

// A member of a top-level object of the reply; null when either is missing.
const Json::Value* Find(const Json::Value& reply, const char* object, const char* member)
{
    const Json::Value* holder = Member(reply, object);
    return holder != nullptr ? Member(*holder, member) : nullptr;
}

const Json::Value* FindInt(const Json::Value& reply, const char* object, const char* member)
{
    const Json::Value* value = Find(reply, object, member);
    // Only a JSON integer counts: true or "1" is treated as missing and leaves the flag as it was.
    return value != nullptr && value->isInt() ? value : nullptr;
}

const Json::Value* FindText(const Json::Value& reply, const char* object, const char* member)
{
    const Json::Value* value = Find(reply, object, member);
    return value != nullptr && value->isString() ? value : nullptr;
}

void SetFromInt(std::atomic<bool>& flag, const Json::Value& reply, const char* object, const char* member)
{
    // Any nonzero integer turns the flag on and zero turns it off; a missing or non-integer member
    // leaves it alone.
    if (const Json::Value* value = FindInt(reply, object, member)) flag = value->asInt() != 0;
}

void SetFromText(std::string& text, std::mutex& lock, const Json::Value& reply, const char* object, const char* member)
{
    if (const Json::Value* value = FindText(reply, object, member)) {
        // Copied before the lock is taken, so readers wait only for the move.
        std::string copy = value->asString();
        std::lock_guard<std::mutex> hold(lock);
        text = std::move(copy);
    }
}

// Written back (through a temporary file) when the object goes away; read
// through the open file's own name.
std::unique_ptr<QSettings> OpenStateFile(const std::string& path)
{
    auto file = std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
    file->setIniCodec(kStateCodec);
    return file;
}

}  // namespace

std::unique_ptr<CAppServerGlobalSetting> CAppServerGlobalSetting::m_pInstance;

void CAppServerGlobalSetting::Initialize()
{
    // A second call keeps the running instance and does not start another worker.
    if (!m_pInstance) m_pInstance = std::make_unique<CAppServerGlobalSetting>();
}

void CAppServerGlobalSetting::Uninitialize() { m_pInstance.reset(); }

CAppServerGlobalSetting* CAppServerGlobalSetting::GetInstance() { return m_pInstance.get(); }

std::string CAppServerGlobalSetting::DefaultStateFilePath() { return CAppDir::GetAppPath() + kStateFileName; }

CAppServerGlobalSetting::CAppServerGlobalSetting(std::string stateFilePath, tagSupportPost post)
    : CServerSettingThread(std::move(post)), m_stateFilePath(std::move(stateFilePath))
{
    // Read before the worker starts, because ParseRecoveryModeSwitch on the worker reads
    // m_bStartRecorded, and the scene mode, as they come from the file.
    ReadStateFile();
    StartThread();
}

// The worker's parsers write this object's members, so the thread is ended here while those
// members still exist.
CAppServerGlobalSetting::~CAppServerGlobalSetting() { EndThread(); }

void CAppServerGlobalSetting::ReadStateFile()
{
    // Set before the file is read, so a missing file, or a file without the key, leaves the report
    // due.
    m_bNeedSendInstall = true;
    if (const BaseCore::CUniqueFd fd = OpenSettingsFile(m_stateFilePath); fd.Get() >= 0) {
        const std::unique_ptr<QSettings> file = OpenStateFile(OpenFileName(fd.Get()));
        if (file->contains(kSceneModeKey)) m_bSceneMode = file->value(kSceneModeKey).toBool();
        if (file->contains(kFirstStartKey)) m_bStartRecorded = file->value(kFirstStartKey).toBool();
        m_bNeedSendInstall = file->value(kNeedSendInstallKey, true).toBool();
    }
    // Cleared before the attempt: the report is tried in one run only.
    if (m_bNeedSendInstall && MakeSettingsFilePrivate(m_stateFilePath))
        OpenStateFile(m_stateFilePath)->setValue(kNeedSendInstallKey, false);
}

void CAppServerGlobalSetting::UpdateConfigFile(bool writeScene)
{
    std::lock_guard<std::mutex> hold(m_configMutex);
    // When the file cannot be made private nothing is written, and a first start stays unrecorded
    // until a later call succeeds.
    if (!MakeSettingsFilePrivate(m_stateFilePath)) return;
    const std::unique_ptr<QSettings> file = OpenStateFile(m_stateFilePath);
    // The first write after a first start stores FirstStart and forces the scene mode in, so the
    // file has both from then on.
    if (!file->contains(kFirstStartKey)) {
        file->setValue(kFirstStartKey, true);
        writeScene = true;
    }
    // The write-back at scope end happens while m_configMutex is still held, since file is
    // destroyed before hold, so two rewrites never interleave.
    if (writeScene) file->setValue(kSceneModeKey, m_bSceneMode.load());
}

void CAppServerGlobalSetting::SetSceneState(bool sceneMode)
{
    m_bSceneMode = sceneMode;
    UpdateConfigFile(true);
}

std::string CAppServerGlobalSetting::SpaceScanTips() const
{
    // Returns a copy taken under the lock, so a caller never sees a text half replaced by the
    // worker.
    std::lock_guard<std::mutex> hold(m_textMutex);
    return m_spaceScanTips;
}

std::string CAppServerGlobalSetting::RenameTitle() const
{
    std::lock_guard<std::mutex> hold(m_textMutex);
    return m_renameTitle;
}

std::string CAppServerGlobalSetting::RenameContent() const
{
    std::lock_guard<std::mutex> hold(m_textMutex);
    return m_renameContent;
}

std::vector<ModeItemInfo> CAppServerGlobalSetting::ModeItems() const
{
    std::lock_guard<std::mutex> hold(m_textMutex);
    return m_modeItems;
}

std::string CAppServerGlobalSetting::BuildSendData()
{
    return Exchange().Seal(kSwitchPath, CSupportExchange::VersionQuery());
}

bool CAppServerGlobalSetting::ParseRes(const std::string& text)
{
    using Parser = void (CAppServerGlobalSetting::*)(const Json::Value&);
    // clang-format off
    static const Parser kParsers[] = {
        &CAppServerGlobalSetting::ParseFileTypeSwitch,       &CAppServerGlobalSetting::ParseQuickModeSpaceScan,
        &CAppServerGlobalSetting::ParseSceneModeDisplayTest, &CAppServerGlobalSetting::ParseRecoveryModeSwitch,
        &CAppServerGlobalSetting::ParseDataViewTreeMode,     &CAppServerGlobalSetting::ParseDataFragmentMerge,
        &CAppServerGlobalSetting::ParseFileRenameSwitch,     &CAppServerGlobalSetting::ParseScanLeftTimeSwitch,
        &CAppServerGlobalSetting::ParseScanFinishDialogSwitch,
    };
    // clang-format on
    try {
        Json::Value reply;
        // When ParseObject fails, false is returned before any parser runs, so no switch changes.
        if (!CSupportExchange::ParseObject(text, reply)) return false;
        for (Parser parser : kParsers) {
            try {
                (this->*parser)(reply);
            } catch (...) {
                // A parser's own failure leaves only its switch as it was.
            }
            // This call sits outside the inner try: anything it throws skips the remaining parsers
            // and UpdateConfigFile, and reaches the outer catch.
            QueryThreadState();
        }
        // If a first start is not yet recorded, this writes the scene mode that the remote switch
        // may just have set.
        UpdateConfigFile(false);
        return true;
    } catch (...) {
        return false;  // a stop between parsers
    }
}

void CAppServerGlobalSetting::ParseFileTypeSwitch(const Json::Value& reply)
{
    SetFromInt(m_bFileTypeSwitch, reply, "file_type_switch", "is_enable");
}

void CAppServerGlobalSetting::ParseQuickModeSpaceScan(const Json::Value& reply)
{
    SetFromInt(m_bSpaceScanSwitch, reply, "quick_mode_space_scan", "isEnable");
    SetFromText(m_spaceScanTips, m_textMutex, reply, "quick_mode_space_scan", "space_scan_tips");
}

void CAppServerGlobalSetting::ParseSceneModeDisplayTest(const Json::Value& reply)
{
    std::vector<ModeItemInfo> found;
    for (const tagScenePair& pair : kScenePairs) {
        const Json::Value* title = FindText(reply, "scene_mode_display_test", pair.title);
        const Json::Value* content = FindText(reply, "scene_mode_display_test", pair.content);
        // A scene is listed only when both its title and its content are text; with only
        // scene_sdcard_title present, scene 2 is left out.
        if (title == nullptr || content == nullptr) continue;
        ModeItemInfo item;
        item.mode = pair.mode;
        item.title = title->asString();
        item.content = content->asString();
        found.push_back(std::move(item));
    }
    std::lock_guard<std::mutex> hold(m_textMutex);
    // Appended, not replaced, under the lock once all scenes are built, so a reader sees either
    // none or all of this reply's scenes.
    m_modeItems.insert(m_modeItems.end(), found.begin(), found.end());
}

void CAppServerGlobalSetting::ParseRecoveryModeSwitch(const Json::Value& reply)
{
    // Only a first start takes the remote scene mode; later the file decides.
    if (m_bStartRecorded) return;
    if (const Json::Value* value = FindText(reply, "recovery_mode_switch", "scene_mode_switch")) {
        // Only the text "1" turns the scene mode on; any other text turns it off, and a number or
        // a missing member leaves it unchanged.
        m_bSceneMode = value->asString() == "1";
    }
}

void CAppServerGlobalSetting::ParseDataViewTreeMode(const Json::Value& reply)
{
    if (const Json::Value* value = FindText(reply, "data_view_tree_mode", "default_file_type_tree")) {
        m_bFileTypeTreeDefault = value->asString() == "1";
    }
}

void CAppServerGlobalSetting::ParseDataFragmentMerge(const Json::Value& reply)
{
    // Read as a number without a type test: a text throws and changes nothing.
    const Json::Value* value = Find(reply, "data_fragment_Merge", "data_fragment_merge_switch");
    // This only ever turns merge on: 0, false or a missing member leave it as it was, so a later
    // reply cannot turn it off.
    if (value != nullptr && value->asInt() != 0) m_bFragmentMerge = true;
}

void CAppServerGlobalSetting::ParseFileRenameSwitch(const Json::Value& reply)
{
    SetFromInt(m_bRenameSwitch, reply, "file_rename_switch", "rename_switch");
    SetFromText(m_renameTitle, m_textMutex, reply, "file_rename_switch", "file_rename_dialog_title");
    SetFromText(m_renameContent, m_textMutex, reply, "file_rename_switch", "file_rename_dialog_content");
}

void CAppServerGlobalSetting::ParseScanLeftTimeSwitch(const Json::Value& reply)
{
    SetFromInt(m_bScanLeftTime, reply, "Scan_Progress_Switch", "scan_left_time");
}

void CAppServerGlobalSetting::ParseScanFinishDialogSwitch(const Json::Value& reply)
{
    // The default is true, and only an integer 0 turns the finish dialog off.
    SetFromInt(m_bScanFinishDialog, reply, "Qucik_Scan_Finish_Dialog_Switch", "scan_finish_dialog");
}
