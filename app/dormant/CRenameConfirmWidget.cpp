/*
 * Builds the repair offer from the remotely configured title and content, falling back to built-in
 * texts, and turns its two buttons into one signal carrying a code. The constructor ignores its
 * two string arguments. The rename dialog reads the code and either starts the renaming or leaves.
 */
#include "CRenameConfirmWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "CAppServerGlobalSetting.h"
#include "ShellWidgetSupport.h"

namespace {

// The remote text, or the built-in one while none was received.
QString RemoteOr(std::string (CAppServerGlobalSetting::*text)() const, const char* builtIn)
{
    // The setting's getter comes in as a member pointer, so both texts share one fallback rule: a
    // missing setting instance or an empty remote string gives the built-in text.
    const CAppServerGlobalSetting* setting = CAppServerGlobalSetting::GetInstance();
    const std::string remote = setting ? (setting->*text)() : std::string();
    return QString::fromStdString(remote.empty() ? std::string(builtIn) : remote);
}

}  // namespace

// The members are created in the initializer list in their declared order. The remote texts are
// read only here, so later changes to the setting do not reach an offer that is already built.
CRenameConfirmWidget::CRenameConfirmWidget(QWidget* parent, const QString&, const QString&)
    : QWidget(parent),
      m_hintIconLabel(new QLabel(this)),
      m_titleLabel(new QLabel(RemoteOr(&CAppServerGlobalSetting::RenameTitle, "扫描完成！"), this)),
      m_contentLabel(new QLabel(RemoteOr(&CAppServerGlobalSetting::RenameContent,
                                         "深度扫描已完成，检测到部分文件名称丢失，是否需要修复?"
                                         "名称修改后可以搜索到更多文件。"),
                                this)),
      m_renameButton(new QPushButton(QStringLiteral("修复名称"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("直接查看"), this))
{
    m_hintIconLabel->setPixmap(QPixmap(ShellResourcePath("/Resources/common_icon_hint.png")));
    m_titleLabel->setObjectName("pDescriptionTitleLabel");
    m_contentLabel->setObjectName("pDescriptionContentLabel");
    m_contentLabel->setFixedSize(270, 56);
    m_contentLabel->setWordWrap(true);
    m_cancelButton->setObjectName("updateCloseBtn");
    m_cancelButton->setFixedSize(76, 24);
    m_renameButton->setObjectName("messageOkBtn");
    m_renameButton->setFixedSize(76, 24);
    // A dynamic property that a style sheet can select on.
    m_renameButton->setProperty("m_style", "normal");

    auto* texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(m_titleLabel);
    texts->addSpacing(2);
    texts->addWidget(m_contentLabel);
    texts->addStretch();
    auto* description = new QHBoxLayout;
    description->addWidget(m_hintIconLabel, 0, Qt::AlignTop);
    description->addLayout(texts);
    // Cancel sits left of rename, and the stretch pushes both to the right edge.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addSpacing(12);
    buttons->addWidget(m_renameButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 10, 20, 20);
    layout->addLayout(description);
    layout->addSpacing(22);
    layout->addLayout(buttons);

    connect(m_renameButton, &QPushButton::clicked, this, &CRenameConfirmWidget::slotRenameBtnClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &CRenameConfirmWidget::slotCancleBtnClicked);
}

// Returns what the label shows: the remote text, or its fallback.
QString CRenameConfirmWidget::TitleText() const { return m_titleLabel->text(); }

QString CRenameConfirmWidget::ContentText() const { return m_contentLabel->text(); }

// Repair sends kRenameConfirmRepair, which the rename dialog answers by starting the task; cancel
// sends kRenameConfirmView.
void CRenameConfirmWidget::slotRenameBtnClicked(bool) { emit signalRenameConfirmReturn(kRenameConfirmRepair); }

void CRenameConfirmWidget::slotCancleBtnClicked(bool) { emit signalRenameConfirmReturn(kRenameConfirmView); }
