/*
 * Builds the bar laid over a preview: the constructor sizes the widget, masks it to the bottom
 * band and puts the elided path label in a row, and Initialize then adds the buttons to that row.
 * Each button's slot emits signalWatermarkReturn with its preview code. Until Initialize runs, the
 * bar shows only the path.
 */
#include "CWatermarkWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "WorkflowVocabulary.h"

namespace {

// The elision width in pixels applies to the path alone, so the prefix added after eliding makes
// the label wider.
constexpr int kPathWidth = 230;

// All bar buttons share one object name, so a style sheet keyed on it styles them alike.
QPushButton* BarButton(QWidget* parent, const char* text, int width)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName("previewRecoveryBtn");
    button->setFixedSize(width, 30);
    return button;
}

}  // namespace

CWatermarkWidget::CWatermarkWidget(QWidget* parent, const QString& pathText, int width, int height) : QWidget(parent)
{
    setFixedSize(width, height);
    setAttribute(Qt::WA_TranslucentBackground);
    // Only the band is the bar's: above it the mouse and its wheel reach the
    // content, so a text scrolls under the pointer.
    setMask(QRegion(0, height - kBandHeight, width, kBandHeight));
    auto* path = new QLabel(this);
    QFont font = path->font();
    font.setPixelSize(14);
    path->setFont(font);
    path->setStyleSheet("color:#1A1A1A;");
    path->setText(QStringLiteral("路径：%1").arg(path->fontMetrics().elidedText(pathText, Qt::ElideRight, kPathWidth)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 0, 8);
    // This stretch pushes the row down into the masked band at the bottom.
    column->addStretch();
    m_row = new QHBoxLayout();
    m_row->addWidget(path);
    m_row->addStretch();
    column->addLayout(m_row);
}

void CWatermarkWidget::Initialize(bool picture)
{
    // Copy is added before Recover and after the path's stretch, so both buttons sit at the right
    // end.
    if (!picture) {
        QPushButton* copy = BarButton(this, "复制内容", 108);
        connect(copy, &QPushButton::clicked, this, &CWatermarkWidget::slotCopyBtnClicked);
        m_row->addWidget(copy);
    }
    QPushButton* recover = BarButton(this, "恢复", 88);
    connect(recover, &QPushButton::clicked, this, &CWatermarkWidget::slotRecoveryBtnClicked);
    m_row->addWidget(recover);
}

void CWatermarkWidget::slotRecoveryBtnClicked(bool) { emit signalWatermarkReturn(kPreviewRecover); }

void CWatermarkWidget::slotCopyBtnClicked(bool) { emit signalWatermarkReturn(kPreviewCopy); }

void CWatermarkWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An alpha of 180 out of 255 lets the content show faintly through the band.
    painter.fillRect(QRect(0, height() - kBandHeight, width(), kBandHeight), QColor(255, 255, 255, 180));
}
