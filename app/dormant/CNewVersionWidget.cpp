/*
 * Builds the new-version page inside the update dialog and fills it from the release stored by the
 * last completed update check. The page swaps a button row for a failure row: starting a download
 * hides the first, shows the second and shows the dialog's close button. The page's texts and the
 * choice of close signal both read the same stored forceUpdate flag, so they agree as long as that
 * record is unchanged.
 */
#include "CNewVersionWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "CCheckUpdateWidget.h"
#include "CPopupDialog.h"
#include "VelmoraBasedString.h"

namespace {

// The paragraph templates take their text through arg(); NotesHtml escapes the server's text
// before it goes in.
const char kVersionParagraph[] =
    "<p style=\"color:#666666;font-family:Arial;font-size:14px;font-weight:bold\">&nbsp;%1</p>";
const char kNoteParagraph[] = "<p style=\"color:#666666;font-family:'Microsoft YaHei';font-size:12px\">&nbsp;%1</p>";
const char kTitleFormat[] = "<font style = 'font-family:Microsoft YaHei; font-size:16px; color:#4C4C4C;'>%1";
const char kTipFormat[] = "<font style = 'font-family:Microsoft YaHei; font-size:12px; color:#D0021B;'>%1";
const char kFailureFormat[] = "<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#D0021B;'>%1";

QPushButton* FixedButton(const char* text, int width, int height, const char* objectName, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setFixedSize(width, height);
    button->setObjectName(objectName);
    return button;
}

}  // namespace

// The dialog is both the Qt parent and the target of title and close-button changes, so it
// outlives the page.
CNewVersionWidget::CNewVersionWidget(CPopupDialog* dialog) : QWidget(dialog), m_dialog(dialog)
{
    m_tipLabel = new QLabel(this);
    m_tipLabel->setFixedHeight(16);
    // The tip stays hidden unless Initialize finds a forced update.
    m_tipLabel->hide();
    m_notesEdit = new QTextEdit(this);
    m_notesEdit->setReadOnly(true);
    m_notesEdit->setFixedSize(352, 156);
    m_notesEdit->setObjectName("update_info_Edit");
    m_notesEdit->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    m_buttonRow = new QWidget(this);
    m_updateBtn = FixedButton("立即更新", 120, 36, "updateCloseBtn", m_buttonRow);
    m_closeBtn = FixedButton("下次再说", 120, 36, "commonBtn", m_buttonRow);
    auto* buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 20, 0, 20);
    buttons->addWidget(m_updateBtn);
    buttons->addWidget(m_closeBtn);

    m_failureRow = new QWidget(this);
    m_failureLabel = new QLabel(QString(kFailureFormat).arg(QStringLiteral("下载失败，请检查您的网络")), m_failureRow);
    m_retryBtn = FixedButton("重试一次", 80, 30, "updateCloseBtn", m_failureRow);
    auto* failure = new QHBoxLayout(m_failureRow);
    failure->setContentsMargins(0, 0, 0, 10);
    failure->addStretch();
    failure->addWidget(m_failureLabel);
    failure->addWidget(m_retryBtn);
    failure->addStretch();
    // The failure row starts hidden, and only StartDownload shows it.
    m_failureRow->hide();

    auto* tipRow = new QHBoxLayout();
    tipRow->setContentsMargins(24, 0, 0, 4);
    tipRow->setSpacing(0);
    tipRow->addWidget(m_tipLabel);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 15);
    layout->addLayout(tipRow);
    layout->addSpacing(0);
    layout->addWidget(m_notesEdit, 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    layout->addWidget(m_buttonRow);
    layout->addWidget(m_failureRow);

    connect(m_updateBtn, &QPushButton::clicked, this, &CNewVersionWidget::slotUpdateBtnClicked);
    connect(m_closeBtn, &QPushButton::clicked, this, &CNewVersionWidget::slotCloseBtnClicked);
    connect(m_retryBtn, &QPushButton::clicked, this, &CNewVersionWidget::slotRetryBtnClicked);
}

// For version "2.1" and a description split into the lines "a" and "b", the result is the bold
// version paragraph, then one note paragraph each for "a" and "b" with a leading space, then the
// closing paragraph.
QString CNewVersionWidget::NotesHtml(const UpdateInformation& release)
{
    QString html = QString(kVersionParagraph).arg(QString::fromStdString(release.version).toHtmlEscaped());
    for (const std::string& line : VelmoraBased::str_split(release.description.c_str(), "\n")) {
        html += QString(kNoteParagraph).arg(" " + QString::fromStdString(line).toHtmlEscaped());
    }
    // The closing paragraph is markup of our own.
    return html + QString(kNoteParagraph).arg("</br>");
}

void CNewVersionWidget::Initialize()
{
    // A stored release is required: the pointer is dereferenced without a check, so this must run
    // only after a check has filled it.
    const UpdateInformation& release = *CCheckUpdateWidget::GetLastUpdateInformation();
    m_notesEdit->setHtml(NotesHtml(release));
    if (release.forceUpdate) {
        m_tipLabel->setText(QString(kTipFormat).arg(QStringLiteral("您的版本过低已不能使用，请快更新到最新版本。")));
        m_tipLabel->show();
        m_closeBtn->setText(QStringLiteral("关闭软件"));
        m_dialog->SetTitleLabelText(QString(kTitleFormat).arg(QStringLiteral("已检测到新版本，请尽快更新")));
    } else {
        m_dialog->SetTitleLabelText(QString(kTitleFormat).arg(QStringLiteral("发现新版本")));
    }
}

void CNewVersionWidget::slotUpdateBtnClicked(bool) { StartDownload(); }

void CNewVersionWidget::slotRetryBtnClicked(bool) { StartDownload(); }

// Reads the stored flag again rather than the button text: a forced update asks to close the
// software, any other only to close the update dialog.
void CNewVersionWidget::slotCloseBtnClicked(bool)
{
    if (CCheckUpdateWidget::GetLastUpdateInformation()->forceUpdate) {
        emit signalCloseSoftware();
    } else {
        emit signalCloseUpdate();
    }
}

void CNewVersionWidget::StartDownload()
{
    // No download component exists: every start ends in the failure state,
    // with the dialog's close button shown so the user can leave.
    m_buttonRow->hide();
    m_failureRow->show();
    // This page never shows the button row again, so what remains is retry, which repeats these
    // same steps, and the dialog's close button.
    m_dialog->SetCloseButtonVisible(true);
}
