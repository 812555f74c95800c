/*
 * Tests for CAppServerGlobalSetting, whose constructor takes a state-file path and a support post
 * and starts a worker that queries the support host's switch path, opens the sealed reply
 * envelope, parses switches and texts, and records state in an INI file. The fixture scripts a
 * reply per path on a local host, waits until NetwrokQueryIsComplete, then checks the members, the
 * requests the host received and the state file's lines. Member pointers let one table drive each
 * flag or text getter. The cases cover value types, first and later starts, the install report,
 * file modes and links, envelope failures, stopping, and the singleton's lifetime.
 */
#include "CAppServerGlobalSetting.h"

#include <gtest/gtest.h>

#include <json/reader.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <QTextCodec>

#include <fstream>
#include <set>

#include "SupportHostFixture.h"

namespace {

using Flag = std::atomic<bool> CAppServerGlobalSetting::*;
using Text = std::string (CAppServerGlobalSetting::*)() const;

// The two paths the fixture answers: Script binds a reply to one, Received lists the requests that
// reached it.
const char kSwitchPath[] = "/config/index";
const char kInstallPath[] = "/report/install";

// Every switch away from its initial value.
const char kEverySwitchChanged[] = R"({
    "file_type_switch": {"is_enable": 1},
    "quick_mode_space_scan": {"isEnable": 0, "space_scan_tips": "tips"},
    "scene_mode_display_test": {"scene_deep_title": "deep", "scene_deep_content": "slow"},
    "recovery_mode_switch": {"scene_mode_switch": "0"},
    "data_view_tree_mode": {"default_file_type_tree": "1"},
    "data_fragment_Merge": {"data_fragment_merge_switch": 1},
    "file_rename_switch": {"rename_switch": 0, "file_rename_dialog_title": "title",
                           "file_rename_dialog_content": "content"},
    "Scan_Progress_Switch": {"scan_left_time": 1},
    "Qucik_Scan_Finish_Dialog_Switch": {"scan_finish_dialog": 0}
})";

// One row per boolean switch: the name shown on failure, a pointer to its atomic member and its
// value before any reply is read; kEverySwitchChanged moves each of the eight away from this
// value.
struct tagFlagInitial {
    const char* name;
    Flag flag;
    bool initial;
};

const tagFlagInitial kInitialFlags[] = {
    {"file type", &CAppServerGlobalSetting::m_bFileTypeSwitch, false},
    {"space scan", &CAppServerGlobalSetting::m_bSpaceScanSwitch, true},
    {"rename", &CAppServerGlobalSetting::m_bRenameSwitch, true},
    {"scene mode", &CAppServerGlobalSetting::m_bSceneMode, true},
    {"finish dialog", &CAppServerGlobalSetting::m_bScanFinishDialog, true},
    {"file type tree", &CAppServerGlobalSetting::m_bFileTypeTreeDefault, false},
    {"fragment merge", &CAppServerGlobalSetting::m_bFragmentMerge, false},
    {"left time", &CAppServerGlobalSetting::m_bScanLeftTime, false},
};

// The reply parser the worker calls, open to the test.
class CParsingSetting : public CAppServerGlobalSetting {
public:
    using CAppServerGlobalSetting::CAppServerGlobalSetting;
    using CAppServerGlobalSetting::ParseRes;
};

// Fixture over SupportHostFixture, which supplies the folder, the sealing helper, the local server
// and the Script, Post, Received and WaitUntil helpers used below.
class CAppServerGlobalSettingTest : public SupportHostFixture {
protected:
    // The state file lives in the fixture's folder; table loops remove it between cases so that
    // each case runs as a first start.
    std::string StatePath() const { return m_folder.File("app_config.ini"); }

    // A run against the local host whose switch reply is `reply` opened.
    std::unique_ptr<CAppServerGlobalSetting> RunWithReply(const std::string& reply)
    {
        // The reply is sealed into the envelope the worker expects; the envelope-failure cases
        // show that Post(10) makes up to ten posts when replies are empty or 500s.
        Script(kSwitchPath, m_sealing.Envelope(reply));
        return RunToEnd(Post(10));
    }
    std::unique_ptr<CAppServerGlobalSetting> RunToEnd(const tagSupportPost& post)
    {
        // Constructing the setting starts the query; EXPECT rather than ASSERT so a timeout still
        // returns the object for the caller's checks.
        auto setting = std::make_unique<CAppServerGlobalSetting>(StatePath(), post);
        EXPECT_TRUE(WaitUntil([&] { return setting->NetwrokQueryIsComplete(); }));
        return setting;
    }

    std::unique_ptr<QSettings> StateFile() const
    {
        auto file = std::make_unique<QSettings>(QString::fromStdString(StatePath()), QSettings::IniFormat);
        // The state file is read and written with the GB2312 codec, whose presence
        // GbCodecOfTheStateFileExists checks.
        file->setIniCodec("GB2312");
        return file;
    }
    void WriteState(const std::vector<std::pair<const char*, bool>>& values) const
    {
        auto file = StateFile();
        // QSettings writes its pending values when the object is destroyed, so the file is
        // complete once this function returns.
        for (const auto& value : values) file->setValue(value.first, value.second);
    }
    // "section/key=value" of every line of the state file, sorted. Read as
    // plain text: the file is replaced whole, so a worker writing it at the
    // same time is never seen half done.
    std::string StateText() const
    {
        std::ifstream file(StatePath());
        std::set<std::string> lines;
        std::string line;
        std::string section;
        while (std::getline(file, line)) {
            // A header such as "[AppInstallState]" sets the section, so a later
            // "NeedSendInstall=false" becomes "AppInstallState/NeedSendInstall=false"; a line
            // before any header gets a bare "/" prefix.
            if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
                section = line.substr(1, line.size() - 2);
            } else if (!line.empty()) {
                lines.insert(section + "/" + line);
            }
        }
        std::string text;
        // The set sorts the entries and drops duplicates, so the expected strings below list
        // sections alphabetically, joined by single spaces.
        for (const std::string& entry : lines) text += (text.empty() ? "" : " ") + entry;
        return text;
    }
    static void ExpectInitialSwitches(const CAppServerGlobalSetting& setting)
    {
        for (const tagFlagInitial& f : kInitialFlags) {
            SCOPED_TRACE(f.name);
            EXPECT_EQ((setting.*f.flag).load(), f.initial);
        }
        // The concatenation is empty only when all three texts are empty.
        EXPECT_EQ(setting.SpaceScanTips() + setting.RenameTitle() + setting.RenameContent(), "");
        EXPECT_TRUE(setting.ModeItems().empty());
    }
};

TEST_F(CAppServerGlobalSettingTest, GbCodecOfTheStateFileExists)
{
    EXPECT_NE(QTextCodec::codecForName("GB2312"), nullptr);
}

TEST_F(CAppServerGlobalSettingTest, EachFlagParserReadsOnlyItsMemberOfItsType)
{
    struct Case {
        const char* why;
        std::string reply;
        Flag flag;
        bool expected;
    };
    // clang-format off
    const Case kCases[] = {
        {"file type 1", R"({"file_type_switch":{"is_enable":1}})", &CAppServerGlobalSetting::m_bFileTypeSwitch, true},
        {"file type object missing", R"({"file_type":{"is_enable":1}})", &CAppServerGlobalSetting::m_bFileTypeSwitch,
         false},
        {"file type \"1\"", R"({"file_type_switch":{"is_enable":"1"}})", &CAppServerGlobalSetting::m_bFileTypeSwitch,
         false},
        {"file type object a number", R"({"file_type_switch":1})", &CAppServerGlobalSetting::m_bFileTypeSwitch,
         false},
        {"space scan 0", R"({"quick_mode_space_scan":{"isEnable":0}})", &CAppServerGlobalSetting::m_bSpaceScanSwitch,
         false},
        {"space scan \"0\"", R"({"quick_mode_space_scan":{"isEnable":"0"}})",
         &CAppServerGlobalSetting::m_bSpaceScanSwitch, true},
        {"scene mode \"0\" on a first start", R"({"recovery_mode_switch":{"scene_mode_switch":"0"}})",
         &CAppServerGlobalSetting::m_bSceneMode, false},
        {"scene mode \"2\" is not \"1\"", R"({"recovery_mode_switch":{"scene_mode_switch":"2"}})",
         &CAppServerGlobalSetting::m_bSceneMode, false},
        {"scene mode 0 not a text", R"({"recovery_mode_switch":{"scene_mode_switch":0}})",
         &CAppServerGlobalSetting::m_bSceneMode, true},
        {"tree mode \"1\"", R"({"data_view_tree_mode":{"default_file_type_tree":"1"}})",
         &CAppServerGlobalSetting::m_bFileTypeTreeDefault, true},
        {"tree mode 1 not a text", R"({"data_view_tree_mode":{"default_file_type_tree":1}})",
         &CAppServerGlobalSetting::m_bFileTypeTreeDefault, false},
        {"fragment merge 0", R"({"data_fragment_Merge":{"data_fragment_merge_switch":0}})",
         &CAppServerGlobalSetting::m_bFragmentMerge, false},
        {"fragment merge 1", R"({"data_fragment_Merge":{"data_fragment_merge_switch":1}})",
         &CAppServerGlobalSetting::m_bFragmentMerge, true},
        {"fragment merge \"1\"", R"({"data_fragment_Merge":{"data_fragment_merge_switch":"1"}})",
         &CAppServerGlobalSetting::m_bFragmentMerge, false},
        {"fragment merge object missing", R"({"data_fragment_merge":{"data_fragment_merge_switch":1}})",
         &CAppServerGlobalSetting::m_bFragmentMerge, false},
        {"rename 0", R"({"file_rename_switch":{"rename_switch":0}})", &CAppServerGlobalSetting::m_bRenameSwitch,
         false},
        {"rename \"0\"", R"({"file_rename_switch":{"rename_switch":"0"}})", &CAppServerGlobalSetting::m_bRenameSwitch,
         true},
        {"left time 1", R"({"Scan_Progress_Switch":{"scan_left_time":1}})", &CAppServerGlobalSetting::m_bScanLeftTime,
         true},
        {"left time \"1\"", R"({"Scan_Progress_Switch":{"scan_left_time":"1"}})",
         &CAppServerGlobalSetting::m_bScanLeftTime, false},
        {"finish dialog 0", R"({"Qucik_Scan_Finish_Dialog_Switch":{"scan_finish_dialog":0}})",
         &CAppServerGlobalSetting::m_bScanFinishDialog, false},
        {"finish dialog \"0\"", R"({"Qucik_Scan_Finish_Dialog_Switch":{"scan_finish_dialog":"0"}})",
         &CAppServerGlobalSetting::m_bScanFinishDialog, true},
    };
    // clang-format on
    for (const Case& c : kCases) {
        // Removing the state file matters for the scene-mode rows: the reply's scene mode is taken
        // only on a first start, as LaterStartTakesTheSceneModeFromTheFile shows.
        SCOPED_TRACE(c.why);
        std::remove(StatePath().c_str());
        auto setting = RunWithReply(c.reply);
        // A value of the wrong type leaves the initial value: for example "space scan \"0\"" keeps
        // true, because that switch takes only a number, while scene mode and tree mode take only
        // texts.
        EXPECT_EQ((setting.get()->*c.flag).load(), c.expected);
    }
}

TEST_F(CAppServerGlobalSettingTest, TextParsersTakeOnlyTexts)
{
    struct Case {
        const char* why;
        std::string reply;
        Text text;
        const char* expected;
    };
    // A text is taken only when it is a string inside its own object; a number, a list or another
    // object leaves it empty.
    const Case kCases[] = {
        {"space scan tips", R"({"quick_mode_space_scan":{"space_scan_tips":"空间扫描"}})",
         &CAppServerGlobalSetting::SpaceScanTips, "空间扫描"},
        {"space scan tips a number", R"({"quick_mode_space_scan":{"space_scan_tips":5}})",
         &CAppServerGlobalSetting::SpaceScanTips, ""},
        {"rename title", R"({"file_rename_switch":{"file_rename_dialog_title":"重命名"}})",
         &CAppServerGlobalSetting::RenameTitle, "重命名"},
        {"rename title a list", R"({"file_rename_switch":{"file_rename_dialog_title":["x"]}})",
         &CAppServerGlobalSetting::RenameTitle, ""},
        {"rename content", R"({"file_rename_switch":{"file_rename_dialog_content":"body"}})",
         &CAppServerGlobalSetting::RenameContent, "body"},
        {"rename content in another object", R"({"file_type_switch":{"file_rename_dialog_content":"body"}})",
         &CAppServerGlobalSetting::RenameContent, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        auto setting = RunWithReply(c.reply);
        EXPECT_EQ((setting.get()->*c.text)(), c.expected);
    }
}

TEST_F(CAppServerGlobalSettingTest, SceneTextsKeepTheCompletePairsInModeOrder)
{
    struct Case {
        const char* why;
        std::string scenes;    // the members of "scene_mode_display_test"
        std::string expected;  // mode:title:content of each record
    };
    // clang-format off
    const Case kCases[] = {
        {"only the deep-scan pair", R"("scene_deep_title":"深度","scene_deep_content":"慢")", "5:深度:慢"},
        {"pairs given out of order", R"("scene_recycle_content":"rc","scene_delete_title":"dt",)"
                                     R"("scene_recycle_title":"rt","scene_delete_content":"dc")",
         "0:dt:dc 3:rt:rc"},
        {"a half pair is skipped", R"("scene_sdcard_title":"st","scene_partion_title":"pt",)"
                                   R"("scene_partion_content":"pc")",
         "4:pt:pc"},
        {"a pair with a number is skipped", R"("scene_misformat_title":"mt","scene_misformat_content":1)", ""},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        auto setting = RunWithReply(R"({"scene_mode_display_test":{)" + c.scenes + "}}");
        std::string found;
        for (const ModeItemInfo& item : setting->ModeItems()) {
            // Records are joined as mode:title:content; the out-of-order row yields 0 before 3, so
            // the items follow the mode numbers, not the order in the reply.
            found += (found.empty() ? "" : " ") + std::to_string(item.mode) + ":" + item.title + ":" + item.content;
            EXPECT_EQ(item.iconPath, "");
        }
        EXPECT_EQ(found, c.expected);
    }
    // A reply without "scene_mode_display_test" gives no items at all.
    EXPECT_TRUE(RunWithReply(R"({"file_type_switch":{}})")->ModeItems().empty()) << "no scene object";
}

TEST_F(CAppServerGlobalSettingTest, TextsAreReadAsCopiesWhileTheWorkerWritesThem)
{
    Script(kSwitchPath, m_sealing.Envelope(kEverySwitchChanged));
    CAppServerGlobalSetting setting(StatePath(), Post(10));
    // Read without pause on this thread, as a page would, until the worker ends.
    std::atomic<bool> ended{false};
    // The watcher flags the end of the worker so that the loop below keeps reading on this thread
    // for the whole parse.
    std::thread watcher([&] {
        WaitUntil([&] { return setting.NetwrokQueryIsComplete(); });
        ended = true;
    });
    std::string seen;
    while (!ended) {
        // The getters return std::string by value, so each read is a copy taken while the worker
        // may be setting the same texts; seen only keeps the reads from being idle.
        seen = setting.RenameTitle() + setting.RenameContent() + setting.SpaceScanTips();
        for (const ModeItemInfo& item : setting.ModeItems()) seen += item.title;
    }
    watcher.join();
    // Once the worker has ended, the texts are those of kEverySwitchChanged and the single scene
    // record is the deep-scan pair, mode 5.
    EXPECT_EQ(setting.RenameTitle() + setting.RenameContent() + setting.SpaceScanTips(), "titlecontenttips");
    ASSERT_EQ(setting.ModeItems().size(), 1u);
    EXPECT_EQ(setting.ModeItems()[0].mode, 5);
}

TEST_F(CAppServerGlobalSettingTest, FirstStartSendsTheInstallReportOnceAndRecordsTheRemoteSceneMode)
{
    // The install path needs a scripted reply so the report can be sent during the first run.
    Script(kInstallPath, "{}");
    auto setting = RunWithReply(kEverySwitchChanged);
    EXPECT_TRUE(setting->InstallSent());
    // On a first start the reply's scene mode "0" is taken and also written to the file.
    EXPECT_FALSE(setting->m_bSceneMode);
    EXPECT_EQ(StateText(),
              "AppInstallState/NeedSendInstall=false AppSatrtState/FirstStart=true "
              "RecoveryTheme/Scene_mode=false");

    const std::vector<tagReceivedRequest> installs = Received(kInstallPath);
    ASSERT_EQ(installs.size(), 1u);
    Json::Value install;
    // OpenRequest unseals the request body; the install report carries the version, "MacOS" and a
    // text os_version.
    ASSERT_TRUE(Json::Reader().parse(m_sealing.OpenRequest(installs[0]), install));
    EXPECT_EQ(install["old_version"], Json::Value("1.0.1.7"));
    EXPECT_EQ(install["os_name"], Json::Value("MacOS"));
    EXPECT_TRUE(install["os_version"].isString());
    const std::vector<tagReceivedRequest> switches = Received(kSwitchPath);
    ASSERT_EQ(switches.size(), 1u);
    Json::Value query;
    ASSERT_TRUE(Json::Reader().parse(m_sealing.OpenRequest(switches[0]), query));
    EXPECT_EQ(query["type"], Json::Value(0));
    EXPECT_EQ(query["version"], Json::Value("1.0.1.7"));
    // The raw body does not contain the plain "MacOS", so the report is not sent as clear text.
    EXPECT_EQ(installs[0].body.find("MacOS"), std::string::npos) << "the body travels sealed";

    // The second run reads the file left by the first, where NeedSendInstall is false, so no
    // second report is posted and InstallSent stays false.
    setting.reset();
    setting = RunWithReply(kEverySwitchChanged);
    EXPECT_EQ(Received(kInstallPath).size(), 1u) << "the report is due once per installation";
    EXPECT_FALSE(setting->InstallSent());
}

TEST_F(CAppServerGlobalSettingTest, LaterStartTakesTheSceneModeFromTheFile)
{
    // With FirstStart already recorded, the run counts as a later start: the reply's scene mode
    // "1" does not replace the file's false, while the file-type switch from the same reply is
    // still applied.
    WriteState({{"AppSatrtState/FirstStart", true},
                {"RecoveryTheme/Scene_mode", false},
                {"AppInstallState/NeedSendInstall", false}});
    auto setting = RunWithReply(R"({"recovery_mode_switch":{"scene_mode_switch":"1"},)"
                                R"("file_type_switch":{"is_enable":1}})");
    EXPECT_TRUE(setting->m_bFileTypeSwitch) << "the reply was read";
    EXPECT_FALSE(setting->m_bSceneMode);
    EXPECT_TRUE(Received(kInstallPath).empty());
    EXPECT_EQ(StateText(),
              "AppInstallState/NeedSendInstall=false AppSatrtState/FirstStart=true "
              "RecoveryTheme/Scene_mode=false");
}

TEST_F(CAppServerGlobalSettingTest, NoInstallReportWhenTheFileSaysItIsNotDue)
{
    // Only NeedSendInstall is present, so this is a first start: no report is due, the reply's "1"
    // becomes the recorded scene mode and FirstStart is added.
    WriteState({{"AppInstallState/NeedSendInstall", false}});
    auto setting = RunWithReply(R"({"recovery_mode_switch":{"scene_mode_switch":"1"}})");
    EXPECT_TRUE(Received(kInstallPath).empty());
    EXPECT_EQ(Received(kSwitchPath).size(), 1u);
    EXPECT_EQ(StateText(),
              "AppInstallState/NeedSendInstall=false AppSatrtState/FirstStart=true "
              "RecoveryTheme/Scene_mode=true");
}

// The state file steers the window of a program that may run as root: it
// is its owner's alone whatever the umask, and a link at its name (to a file
// that says the scene mode is off) is neither read nor written through.
TEST_F(CAppServerGlobalSettingTest, TheStateFileIsPrivateAndNeverReachedThroughALink)
{
    // Under umask 000 any mode other than 0600 would show; the old mask is restored before the
    // checks.
    const mode_t before = umask(0);
    RunWithReply(R"({"file_type_switch":{"is_enable":1}})").reset();
    umask(before);
    struct stat info {};
    ASSERT_EQ(lstat(StatePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "written under umask 000";

    const std::string elsewhere = m_folder.File("elsewhere.ini");
    // The real state file is moved aside, given a scene mode of false, and linked from the state
    // path.
    ASSERT_EQ(rename(StatePath().c_str(), elsewhere.c_str()), 0);
    QSettings(QString::fromStdString(elsewhere), QSettings::IniFormat).setValue("RecoveryTheme/Scene_mode", false);
    ASSERT_EQ(symlink(elsewhere.c_str(), StatePath().c_str()), 0);
    const std::string planted = StateText();
    ASSERT_NE(planted.find("Scene_mode=false"), std::string::npos);
    auto setting = RunWithReply(R"({"file_type_switch":{"is_enable":1}})");
    EXPECT_TRUE(setting->m_bFileTypeSwitch) << "the reply was read";
    // The run keeps its initial scene mode true rather than the false in the linked file.
    EXPECT_TRUE(setting->m_bSceneMode) << "the link was read";
    setting->SetSceneState(true);
    setting.reset();
    // After SetSceneState and destruction, the linked target's text is unchanged and the state
    // path is still a link.
    EXPECT_EQ(StateText(), planted) << "written through the link";
    ASSERT_EQ(lstat(StatePath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST_F(CAppServerGlobalSettingTest, SceneStateSetBeforeTheReplyStaysInTheFile)
{
    tagTestReply late;
    late.body = m_sealing.Envelope(R"({"recovery_mode_switch":{"scene_mode_switch":"0"}})");
    // Delaying the reply by 400 ms lets SetSceneState run before the worker parses anything.
    late.delayMs = 400;
    Script(kSwitchPath, late);
    CAppServerGlobalSetting setting(StatePath(), Post(10));
    setting.SetSceneState(true);
    // SetSceneState writes the file at once, together with the first-start keys.
    EXPECT_EQ(StateText(),
              "AppInstallState/NeedSendInstall=false AppSatrtState/FirstStart=true "
              "RecoveryTheme/Scene_mode=true");
    ASSERT_TRUE(WaitUntil([&] { return setting.NetwrokQueryIsComplete(); }));
    EXPECT_EQ(Received(kSwitchPath).size(), 1u);
    // The reply's "0" still sets this run's member, but the file keeps the true set before it.
    EXPECT_FALSE(setting.m_bSceneMode) << "this run still follows the reply";
    EXPECT_EQ(StateText(),
              "AppInstallState/NeedSendInstall=false AppSatrtState/FirstStart=true "
              "RecoveryTheme/Scene_mode=true");
}

TEST_F(CAppServerGlobalSettingTest, EnvelopeFailuresEndQuietly)
{
    struct Case {
        const char* why;
        std::string reply;
        int status;
        size_t posts;
    };
    // Every failure leaves the initial switches and writes only NeedSendInstall=false; a reply
    // that arrives but cannot be used ends after one post, while empty replies and 500s are
    // retried up to the post's ten tries.
    const Case kCases[] = {
        {"code not 0", m_sealing.Envelope(kEverySwitchChanged, 1), 200, 1},
        {"code as text", R"({"code":"0","data":")" + m_sealing.Seal(kEverySwitchChanged) + "\"}", 200, 1},
        {"no data", R"({"code":0})", 200, 1},
        {"data that does not open", R"({"code":0,"data":"bm90IHNlYWxlZA=="})", 200, 1},
        {"opened text not JSON", m_sealing.Envelope("file_type_switch=1"), 200, 1},
        {"opened JSON not an object", m_sealing.Envelope("[1]"), 200, 1},
        {"envelope not JSON", "<html>busy</html>", 200, 1},
        {"ten empty replies", "", 200, 10},
        {"ten server failures", "{}", 500, 10},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::remove(StatePath().c_str());
        tagTestReply reply;
        reply.body = c.reply;
        reply.status = c.status;
        Script(kSwitchPath, reply);
        // The server's list grows across the loop's cases, so only this case's posts are counted.
        const size_t before = Received(kSwitchPath).size();
        auto setting = RunToEnd(Post(10));
        EXPECT_EQ(Received(kSwitchPath).size() - before, c.posts);
        ExpectInitialSwitches(*setting);
        EXPECT_EQ(StateText(), "AppInstallState/NeedSendInstall=false");
    }
}

TEST_F(CAppServerGlobalSettingTest, WithoutASupportHostNothingIsSent)
{
    tagSupportPost post = Post(10);
    // With no host the worker ends without sending anything and leaves the initial switches.
    post.host.clear();
    auto setting = RunToEnd(post);
    EXPECT_TRUE(m_server.Requests().empty());
    ExpectInitialSwitches(*setting);
    EXPECT_EQ(StateText(), "AppInstallState/NeedSendInstall=false");
}

TEST_F(CAppServerGlobalSettingTest, StopEndsTheWorkerBetweenPosts)
{
    tagTestReply slowEmpty;
    // Each empty reply takes 100 ms, so the worker is still between retries when the stop arrives.
    slowEmpty.delayMs = 100;
    Script(kSwitchPath, slowEmpty);
    CAppServerGlobalSetting setting(StatePath(), Post(10));
    ASSERT_TRUE(WaitUntil([&] { return Received(kSwitchPath).size() >= 2; }));
    setting.StopThread();
    // The query counts as complete as soon as StopThread returns; at most one more post may have
    // been in flight, and none follow in the next 300 ms.
    EXPECT_TRUE(setting.NetwrokQueryIsComplete());
    const size_t posts = Received(kSwitchPath).size();
    EXPECT_LE(posts, 3u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Received(kSwitchPath).size(), posts);
    EXPECT_EQ(StateText(), "AppInstallState/NeedSendInstall=false");
}

TEST_F(CAppServerGlobalSettingTest, AStopEndsTheParsingBetweenTwoSwitches)
{
    tagSupportPost post = Post(10);
    post.host.clear();
    // CParsingSetting exposes ParseRes; with no host the worker ends without parsing, so the test
    // can call the parser itself after the stop.
    CParsingSetting setting(StatePath(), post);
    ASSERT_TRUE(WaitUntil([&] { return setting.NetwrokQueryIsComplete(); }));
    setting.StopThread();
    // A stopped parse returns false after applying only the file-type switch, and it leaves the
    // texts, the scene items and the state file as they were.
    EXPECT_FALSE(setting.ParseRes(kEverySwitchChanged));
    // The file-type switch is read before the first look at the stop.
    for (const tagFlagInitial& f : kInitialFlags) {
        SCOPED_TRACE(f.name);
        const bool parsed = f.flag == &CAppServerGlobalSetting::m_bFileTypeSwitch;
        EXPECT_EQ((setting.*f.flag).load(), parsed ? !f.initial : f.initial);
    }
    EXPECT_EQ(setting.SpaceScanTips() + setting.RenameTitle() + setting.RenameContent(), "");
    EXPECT_TRUE(setting.ModeItems().empty());
    EXPECT_EQ(StateText(), "AppInstallState/NeedSendInstall=false") << "a stopped parse writes nothing";
}

TEST_F(CAppServerGlobalSettingTest, SingletonLivesFromInitializeToUninitialize)
{
    // No instance exists before Initialize; a second Initialize keeps the first instance, and
    // Uninitialize clears it.
    EXPECT_EQ(CAppServerGlobalSetting::GetInstance(), nullptr);
    CAppServerGlobalSetting::Initialize();
    CAppServerGlobalSetting* first = CAppServerGlobalSetting::GetInstance();
    ASSERT_NE(first, nullptr);
    CAppServerGlobalSetting::Initialize();
    EXPECT_EQ(CAppServerGlobalSetting::GetInstance(), first);
    EXPECT_TRUE(WaitUntil([&] { return first->NetwrokQueryIsComplete(); })) << "no support host configured";
    CAppServerGlobalSetting::Uninitialize();
    EXPECT_EQ(CAppServerGlobalSetting::GetInstance(), nullptr);
    // The default state file written by the singleton's worker is removed so that later runs start
    // fresh.
    std::remove(CAppServerGlobalSetting::DefaultStateFilePath().c_str());
}

}  // namespace
