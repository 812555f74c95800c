/*
 * Builds a disabled table with the result columns' empty titles, widths and look, plus a hidden
 * label, stacked in one margin-free layout. Initialize only toggles the table's visibility, and
 * TableShown reports it.
 */
#include "CViewTableNoDataWidget.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ResultColumns.h"
#include "ResultTableLook.h"

namespace {

// Thirteen empty rows fill the table so it looks like a populated result table.
constexpr int kEmptyRows = 13;

}  // namespace

CViewTableNoDataWidget::CViewTableNoDataWidget(QWidget* parent) : QWidget(parent)
{
    m_table = new QTableWidget(kEmptyRows, kResultColumns, this);
    m_table->setObjectName("file_list_show");
    m_table->setEnabled(false);
    m_table->setMinimumSize(720, 520);
    QStringList titles;
    for (int column = 0; column < kResultColumns; ++column)
        titles << QString::fromUtf8(ResultColumnAt(column)->emptyTitle);
    m_table->setHorizontalHeaderLabels(titles);
    m_table->horizontalHeader()->setObjectName("file_table");
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ApplyResultTableLook(m_table);
    // Widths are set after the look is applied.
    SetResultColumnWidths(m_table);
    m_noIcons = new QLabel(QStringLiteral("没有可预览的文件"), this);
    m_noIcons->setObjectName("NoIconDataLable");
    m_noIcons->setAlignment(Qt::AlignCenter);
    m_noIcons->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    layout->addWidget(m_noIcons);
}

void CViewTableNoDataWidget::Initialize(bool tableMode) { m_table->setVisible(tableMode); }

// isHidden reads the table's own flag, so this stays true while the page itself is hidden.
bool CViewTableNoDataWidget::TableShown() const { return !m_table->isHidden(); }
