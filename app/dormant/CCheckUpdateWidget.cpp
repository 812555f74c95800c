/*
 * Shows an animation, a message and the current version while a CUpdateThread checks for updates.
 * The thread writes its results into the process-wide record, history list and completion flag
 * defined here, so every instance and the static getters share them. Initialize starts the
 * animation and creates the thread, and Uninitialize stops both. The destructor calls
 * Uninitialize, so a widget destroyed mid-check still ends its thread first.
 * ThreadFinishedCallback stores the outcome, then reports it through signalUpdateFinished.
 */
#include "CCheckUpdateWidget.h"

#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QVBoxLayout>

#include "CAppSetting.h"
#include "CUpdateThread.h"
#include "ShellWidgetSupport.h"

// Shared by every instance; the static getters hand out pointers to these rather than copies.
UpdateInformation g_latestUpdateInformation;
std::vector<UpdateInformation*> g_historyUpdateInformation;
std::atomic<bool> g_bUpdateCompleted{false};

namespace {

// Frees the history records at process end, before the list itself goes.
struct tagHistoryRelease {
    // Declared after the list in this file, it is destroyed before the list, so the records are
    // deleted while the vector still holds them.
    ~tagHistoryRelease()
    {
        for (UpdateInformation* record : g_historyUpdateInformation) delete record;
        g_historyUpdateInformation.clear();
    }
} g_historyRelease;

const char kMessageFormat[] = "<font style = 'font-family:Microsoft YaHei; font-size:16px; color:#666666;'>%1";
const char kVersionFormat[] = "<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#999999;'>当前版本 %1";

}  // namespace

// The post object and delay are stored only to be passed to the thread in Initialize.
CCheckUpdateWidget::CCheckUpdateWidget(QWidget* parent, tagSupportPost post, unsigned startDelayMs)
    : QWidget(parent), m_post(std::move(post)), m_startDelayMs(startDelayMs)
{
    m_movie = new QMovie(ShellResourcePath("/Resources/check_version.gif"), QByteArray(), this);
    m_movie->setScaledSize(QSize(79, 25));
    m_animationLabel = new QLabel(this);
    m_animationLabel->setMovie(m_movie);
    m_animationLabel->setFixedHeight(102);
    m_animationLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel = new QLabel(QString(kMessageFormat).arg(QStringLiteral("正在检查更新信息...")), this);
    m_versionLabel = new QLabel(VersionLabelText(), this);
    m_closeBtn = new QPushButton(QStringLiteral("关闭"), this);
    m_closeBtn->setFixedSize(120, 36);
    m_closeBtn->setObjectName("updateCloseBtn");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_animationLabel);
    layout->addSpacing(5);
    layout->addWidget(m_messageLabel, 0, Qt::AlignCenter);
    layout->addWidget(m_versionLabel, 0, Qt::AlignCenter);
    layout->addSpacing(20);
    layout->addWidget(m_closeBtn, 0, Qt::AlignCenter);
    layout->addSpacing(20);

    connect(m_closeBtn, &QPushButton::clicked, this, &CCheckUpdateWidget::slotCloseBtnClicked);
}

CCheckUpdateWidget::~CCheckUpdateWidget() { Uninitialize(); }

void CCheckUpdateWidget::Initialize()
{
    m_movie->start();
    // Repeated calls restart the animation but keep the one thread. After Uninitialize the pointer
    // is null again, so the next call creates a fresh thread.
    if (m_updateThread == nullptr) {
        m_updateThread = new CUpdateThread(&CCheckUpdateWidget::ThreadFinishedCallback, this, g_latestUpdateInformation,
                                           g_historyUpdateInformation, m_post, m_startDelayMs);
    }
}

void CCheckUpdateWidget::Uninitialize()
{
    m_movie->stop();
    delete m_updateThread;  // waits for the check to stop
    // Resetting the pointer makes a second call, such as the destructor's after an explicit one,
    // delete nothing.
    m_updateThread = nullptr;
}

// False until a callback reports true; a later false report resets it.
bool CCheckUpdateWidget::IsCheckCompleted() { return g_bUpdateCompleted; }

UpdateInformation* CCheckUpdateWidget::GetLastUpdateInformation() { return &g_latestUpdateInformation; }

std::vector<UpdateInformation*>* CCheckUpdateWidget::GetHistoryUpdateInformation()
{
    return &g_historyUpdateInformation;
}

QString CCheckUpdateWidget::VersionLabelText()
{
    const CAppSetting* setting = CAppSetting::GetAppSetting();
    // Without a settings object the version comes from the static CAppSetting::AppVersion.
    const std::string version = setting != nullptr ? setting->m_appVersion : CAppSetting::AppVersion();
    return QString::fromUtf8(kVersionFormat).arg(QString::fromStdString(version));
}

void CCheckUpdateWidget::slotCloseBtnClicked(bool) { emit signalCloseBtnClicked(); }

// Static so that it fits a plain function pointer; context is the widget passed to the thread in
// Initialize.
void CCheckUpdateWidget::ThreadFinishedCallback(void* context, bool completed)
{
    // The flag is stored before the signal, so slots that call IsCheckCompleted see this result.
    g_bUpdateCompleted = completed;
    // Queued to the dialog on the interface thread.
    emit static_cast<CCheckUpdateWidget*>(context)->signalUpdateFinished(completed);
}
