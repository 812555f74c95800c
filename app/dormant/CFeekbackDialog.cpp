/*
 * Builds the feedback form inside the popup dialog's content layout and, on submit, checks the
 * text and contacts with CheckInput before anything is sent. A failing check only puts its tip in
 * the tips label and keeps the dialog open. A passing one serializes the form into a JSON body,
 * queues it on the sender for the feedback path and closes. Editing the text clears any tip left
 * by an earlier attempt.
 */
#include "CFeekbackDialog.h"

#include <json/value.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "CSendDataThread.h"
#include "FeedbackContact.h"

namespace {

// Limit on the text, counted in code points by CheckInput; the "1000" in the heading and in the
// tip must change with it.
constexpr int kMaxCodePoints = 1000;
const char kFeedbackPath[] = "/feedback/save";
const char kHeadingFormat[] =
    "<font style = 'font-family:Microsoft YaHei; font-size:14px;             color:#1A1A1A;'>%1</font><font style = "
    "'font-family:Microsoft             YaHei; font-size:14px; color:#999999;'>(%2)</font>";

// Labels made here share one object name, so a style sheet can style them together.
QLabel* NormalLabel(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName("feekbackNormalLabel");
    return label;
}

QLineEdit* ContactEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setFixedSize(200, 30);
    return edit;
}

}  // namespace

// The sender is kept as given; a null one is replaced by the process-wide sender only at submit
// time.
CFeekbackDialog::CFeekbackDialog(QWidget* parent, const std::string& userId, CSendDataThread* sender)
    : CPopupDialog(parent, true, true, true), m_userId(userId), m_sender(sender)
{
    setFixedSize(620, 420);
    SetTitleLabelText(QStringLiteral("意见反馈"));

    m_descriptionLabel =
        new QLabel(QString(kHeadingFormat).arg(QStringLiteral("意见描述"), QStringLiteral("不超过1000字")), this);
    m_contentEdit = new QTextEdit(this);
    m_contentEdit->setObjectName("feekbackContentEdit");
    m_contentEdit->setFixedSize(540, 124);
    m_contactLabel = new QLabel(
        QString(kHeadingFormat)
            .arg(QStringLiteral("联系方式"), QStringLiteral("联系方式选填，未填写联系方式我们将无法与您取得联系喔")),
        this);
    m_emailLabel = NormalLabel("邮箱：", this);
    m_emailEdit = ContactEdit(this);
    m_phoneLabel = NormalLabel("手机：", this);
    m_phoneEdit = ContactEdit(this);
    m_tipsLabel = new QLabel(this);
    m_tipsLabel->setObjectName("feekbackTipsLabel");
    m_tipsLabel->setFixedHeight(18);
    m_tipsLabel->setAlignment(Qt::AlignCenter);
    m_submitBtn = new QPushButton(QStringLiteral("提交"), this);
    m_submitBtn->setObjectName("commonBtn");
    m_submitBtn->setFixedSize(120, 36);

    auto* contactRow = new QHBoxLayout();
    contactRow->addWidget(m_emailLabel);
    contactRow->addWidget(m_emailEdit);
    contactRow->addStretch();
    contactRow->addWidget(m_phoneLabel);
    contactRow->addWidget(m_phoneEdit);

    auto* layout = new QVBoxLayout();
    layout->setSpacing(10);
    layout->setContentsMargins(30, 10, 30, 20);
    layout->addWidget(m_descriptionLabel);
    layout->addWidget(m_contentEdit);
    layout->addWidget(m_contactLabel);
    layout->addLayout(contactRow);
    layout->addWidget(m_tipsLabel);
    layout->addWidget(m_submitBtn, 0, Qt::AlignCenter);
    m_contentLayout->addLayout(layout);

    connect(m_submitBtn, &QPushButton::clicked, this, &CFeekbackDialog::slotSubmitBtnClicked);
    connect(m_contentEdit, &QTextEdit::textChanged, this, &CFeekbackDialog::slotTextChanged);
}

// Checks run in order and the first failure wins: empty text, then more than 1000 code points,
// then a non-empty but invalid e-mail, then a non-empty but invalid phone. Blank contacts are
// never validated, and text of spaces only counts as non-empty. For example, 1001 code points
// return the length tip even when the e-mail is also wrong.
QString CFeekbackDialog::CheckInput(const QString& text, const QString& email, const QString& phone) const
{
    // Code points, not UTF-16 units: characters outside the basic plane count once.
    const int length = text.toUcs4().size();
    if (length == 0) return QStringLiteral("请您先输入反馈的内容！");
    if (length > kMaxCodePoints) {
        return QStringLiteral("您反馈的内容超过了1000字，请将反馈的内容缩减到1000字以内！");
    }
    if (!email.isEmpty() && !IsEmailAddress(email)) return QStringLiteral("您输入的邮箱格式有误，请重新输入！");
    if (!phone.isEmpty() && !IsPhoneNumber(phone)) return QStringLiteral("您输入的手机号格式有误，请重新输入！");
    return QString();
}

void CFeekbackDialog::slotSubmitBtnClicked(bool)
{
    const QString email = m_emailEdit->text();
    const QString phone = m_phoneEdit->text();
    const QString text = m_contentEdit->toPlainText();
    const QString tip = CheckInput(text, email, phone);
    if (!tip.isEmpty()) {
        m_tipsLabel->setText(tip);
        return;
    }
    // Blank contact fields are still sent, as empty strings under extend.
    Json::Value body;
    body["qduid"] = m_userId;
    body["suggestion"] = text.toStdString();
    body["extend"]["phone"] = phone.toStdString();
    body["extend"]["email"] = email.toStdString();
    CSendDataThread* sender = m_sender != nullptr ? m_sender : CSendDataThread::Instance();
    sender->AddNetworkInfo(kFeedbackPath, body.toStyledString(), std::string());
    // The dialog closes as soon as the request is queued, before any reply, so
    // signalCommitCompleted reports queuing, not delivery.
    close();
    emit signalCommitCompleted();
}

// Only the text edit is connected to this slot, so editing a contact field leaves a tip about it
// in place.
void CFeekbackDialog::slotTextChanged() { m_tipsLabel->clear(); }
