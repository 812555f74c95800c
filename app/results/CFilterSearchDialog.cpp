/*
 * Builds a filter dialog from a FINDFILES_ATTRIBOTE_PARA record. It has chip rows for file type,
 * modification time and size, each checked from the record's flag bits, plus custom date and size
 * editors that take the place of their row's custom button when opened. An event filter catches
 * presses on the date fields and opens a calendar, which writes picked dates back through
 * slotSetCalendarTime. On OK, getFilterAttributes turns chip states and field texts back into flag
 * bits and ranges in a new record, which is emitted with whether any condition bit is set. Opening
 * an editor unchecks its chips, and clicking one of those chips closes the editor.
 */
#include "CFilterSearchDialog.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <utility>

#include "CCustomCalendarWidget.h"
#include "CFileSearchSelectButton.h"
#include "CIconTextButton.h"
#include "CPopupTitleBarWidget.h"
#include "DatePickerPictures.h"
#include "ShellWidgetSupport.h"

namespace {

const char* const kTypeTexts[] = {"Word", "PPT", "Excel", "PDF", "图片", "音频", "视频", "其他"};
const char* const kTimeTexts[] = {"最近三天", "最近一周", "十五天之内", "一月之内"};
const char* const kSizeTexts[] = {"0-100KB", "100KB-10MB", "10MB-100MB", "100MB-1GB", "大于1GB"};
// Calendar window placement against the date range's top-left corner.
const QPoint kCalendarOffset(-50, 20);
constexpr int kChipMinWidth = 56;
constexpr int kChipPadding = 28;
constexpr int kChipSpacing = 8;
constexpr int kDialogWidth = 620;
constexpr int kDialogHeight = 434;
constexpr int kBodySideMargin = 30;
// Room a line edit keeps beside its text: frame, inner margins and cursor.
constexpr int kDateFieldPadding = 14;
// Whole numbers only, so a count times its unit always fits in 64 bits.
constexpr int kMaxSizeCount = 2147483647;

// Empty, or a whole number from 0 to kMaxSizeCount; nothing else can be typed.
class CSizeCountValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        if (input.isEmpty()) return Acceptable;
        // The upper bound has ten digits, so longer input can never be valid. This also keeps
        // toLongLong below from overflowing.
        if (input.size() > 10) return Invalid;
        for (const QChar c : input)
            if (c < '0' || c > '9') return Invalid;
        // Any ten-digit string fits in a qlonglong. Values above 2147483647 are refused, so a
        // count times the largest unit stays under 2^61.
        return input.toLongLong() <= kMaxSizeCount ? Acceptable : Invalid;
    }
};

// A field's count, bounded as the validator bounds typing.
uint64_t SizeCount(const QLineEdit* field) { return std::min<uint64_t>(field->text().toULongLong(), kMaxSizeCount); }

// Callers must pass a bit from 0 to 31; the shift is on a 32-bit unsigned value.
uint32_t Bit(int bit) { return 1u << bit; }

// Entry i takes text i and is checked when bit firstBit + i is set. With firstBit f, the third
// entry reads bit f + 2.
template <size_t N>
std::vector<CFilterSearchDialog::tagSelectString> SelectList(const char* const (&texts)[N], int firstBit,
                                                             uint32_t flags)
{
    std::vector<CFilterSearchDialog::tagSelectString> list;
    for (size_t i = 0; i < N; ++i)
        list.push_back({QString::fromUtf8(texts[i]), (flags & Bit(firstBit + static_cast<int>(i))) != 0});
    return list;
}

// This is the inverse of SelectList. The chips must stay in the same order as their text array, or
// bits land on the wrong condition.
uint32_t CheckedBits(const std::vector<CFileSearchSelectButton*>& chips, int firstBit)
{
    uint32_t bits = 0;
    for (size_t i = 0; i < chips.size(); ++i)
        if (chips[i]->GetCheckState()) bits |= Bit(firstBit + static_cast<int>(i));
    return bits;
}

// An unknown unit gives 0 bytes. ReadSizeRange then produces zero-byte bounds, and
// FileSizeToString returns an empty string.
uint64_t UnitBytes(const QString& unit)
{
    if (unit == "KB") return 1024;
    if (unit == "MB") return 1048576;
    if (unit == "GB") return 1073741824;
    return 0;
}

// No zero padding is added: month 3 and day 5 are written as "3.5" after the year.
QString DateText(int year, int month, int day) { return QString("%1.%2.%3").arg(year).arg(month).arg(day); }

// The date a field shows, or an invalid date.
QDate FieldDate(const QLineEdit* field)
{
    // Empty or malformed text does not split into three parts, so an invalid date comes back.
    // Numbers that are out of range also give an invalid QDate.
    const QStringList parts = field->text().split('.');
    if (parts.size() != 3) return QDate();
    return QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
}

// A section of the dialog: a widget with a column that starts with its heading.
QVBoxLayout* Section(QWidget* parent, const char* heading)
{
    // The column's widget is the section itself. Callers reach it through the returned layout's
    // parentWidget().
    auto* widget = new QWidget(parent);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QString::fromUtf8(heading), widget);
    label->setObjectName("filterHeadingLabel");
    column->addWidget(label);
    return column;
}

template <typename T>
T* RangePart(QWidget* parent, const char* objectName, int width, int height)
{
    auto* part = new T(parent);
    part->setObjectName(objectName);
    part->setFixedSize(width, height);
    return part;
}

QLineEdit* SizeField(QWidget* parent, const char* objectName)
{
    auto* field = RangePart<QLineEdit>(parent, objectName, 60, 28);
    // The validator is parented to its field, so the field frees it.
    field->setValidator(new CSizeCountValidator(field));
    return field;
}

// Disabled, so only the calendar fills it; wide enough for the longest date
// and for the placeholder.
QLineEdit* DateField(QWidget* parent, const char* objectName, const char* placeholder)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    QFont font = field->font();
    font.setPixelSize(12);
    field->setFont(font);
    // Measured in the font the style sheet leaves it.
    field->ensurePolished();
    const QFontMetrics metrics = field->fontMetrics();
    // The fixed width is the wider of the sample date text and the placeholder, plus room for the
    // frame and cursor.
    const int text = std::max(metrics.horizontalAdvance(QStringLiteral("2026.12.31")),
                              metrics.horizontalAdvance(QString::fromUtf8(placeholder)));
    field->setFixedSize(text + kDateFieldPadding, 30);
    field->setEnabled(false);
    field->setPlaceholderText(QString::fromUtf8(placeholder));
    return field;
}

CIconTextButton* CustomRangeButton(QWidget* parent, const char* objectName)
{
    auto* button = new CIconTextButton(parent, ICON_TEXT_ROUNDED_TRAILING, QStringLiteral("自定义"),
                                       ShellResourcePath("/Resources/icon_custom.png"),
                                       ShellResourcePath("/Resources/icon_custom_hover.png"));
    button->setObjectName(objectName);
    button->setFixedSize(80, 30);
    return button;
}

// The parts side by side without spacing.
QWidget* RangeContainer(QWidget* parent, const char* objectName, std::initializer_list<QWidget*> parts)
{
    auto* container = new QWidget(parent);
    container->setObjectName(objectName);
    auto* row = new QHBoxLayout(container);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (QWidget* part : parts) row->addWidget(part);
    return container;
}

}  // namespace

CFilterSearchDialog::CFilterSearchDialog(FINDFILES_ATTRIBOTE_PARA& record, QWidget* parent)
    : CPopupDialog(parent, true, true, true)
{
    // Registering the record type lets signalStartFilterSearch carry it across queued connections.
    qRegisterMetaType<FINDFILES_ATTRIBOTE_PARA>("FINDFILES_ATTRIBOTE_PARA");
    SetTitleLabelText(QStringLiteral("筛选"));
    m_titleBar->setFixedHeight(32);
    InitSelectStringList(record);

    m_calendar = new CCustomCalendarWidget(this);
    // Both disconnects drop every receiver of these calendar signals. Picked dates then reach the
    // dialog only through signalSetCalendarTime.
    disconnect(m_calendar, &QCalendarWidget::selectionChanged, nullptr, nullptr);
    disconnect(m_calendar, &QCalendarWidget::clicked, nullptr, nullptr);
    connect(m_calendar, &CCustomCalendarWidget::signalSetCalendarTime, this, &CFilterSearchDialog::slotSetCalendarTime);
    // The calendar stays hidden until a left press lands on a date field's area.
    m_calendar->hide();

    auto* body = new QVBoxLayout();
    body->setContentsMargins(kBodySideMargin, 10, kBodySideMargin, 20);
    body->setSpacing(10);
    body->addWidget(CreateFileTypeSettingWidget());
    body->addWidget(CreateTimeSettingWidget(record));
    body->addWidget(CreateSizeSettingWidget(record));
    body->addStretch();
    auto* okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName("filterOkBtn");
    okButton->setFixedSize(88, 30);
    connect(okButton, &QPushButton::clicked, this, &CFilterSearchDialog::slotStartSearchClicked);
    auto* okRow = new QHBoxLayout();
    okRow->addStretch();
    okRow->addWidget(okButton);
    body->addLayout(okRow);
    m_contentLayout->addLayout(body);
    // Wide enough that the time chips and the open date range share their row.
    const QMargins frame = layout()->contentsMargins() + m_contentLayout->contentsMargins();
    // Example: if the open date row is 600 px wide and the frame margins add 10, 600 + 60 + 10 =
    // 670, so the dialog widens past 620. OpenDateRowWidth needs the time chips and the date
    // container built first, which the calls above do.
    setFixedSize(std::max(kDialogWidth, OpenDateRowWidth() + 2 * kBodySideMargin + frame.left() + frame.right()),
                 kDialogHeight);

    // The filter watches the dialog and the date buttons and fields. A press on a child reaches
    // that child's filter, so presses both on and off the date range reach eventFilter.
    for (QObject* watched : std::initializer_list<QObject*>{this, m_startButton, m_startField, m_endButton, m_endField})
        watched->installEventFilter(this);
}

void CFilterSearchDialog::InitSelectStringList(FINDFILES_ATTRIBOTE_PARA& record)
{
    m_typeList = SelectList(kTypeTexts, kFilterTypeFirstBit, record.flags);
    m_timeList = SelectList(kTimeTexts, kFilterTimeFirstBit, record.flags);
    m_sizeList = SelectList(kSizeTexts, kFilterSizeFirstBit, record.flags);
    // Both unit boxes are filled from this list. record.unit is looked up in it to choose the
    // prefilled index.
    m_unitList = QStringList{"KB", "MB", "GB"};
}

// Each chip is a child of the dialog, placed in a new row appended to column. Its width is the
// text plus 28, at least 56: text 40 px wide gives 68, text 20 px wide gives 56. Its clicked
// signal goes to slot, which finds the chip through sender().
QHBoxLayout* CFilterSearchDialog::AddChipRow(QVBoxLayout* column, const std::vector<tagSelectString>& list,
                                             std::vector<CFileSearchSelectButton*>& chips,
                                             void (CFilterSearchDialog::*slot)(bool))
{
    auto* row = new QHBoxLayout();
    row->setSpacing(kChipSpacing);
    column->addLayout(row);
    for (const tagSelectString& entry : list) {
        auto* chip = new CFileSearchSelectButton(this, true);
        chip->setText(entry.text);
        chip->setFixedSize(std::max(kChipMinWidth, chip->fontMetrics().horizontalAdvance(entry.text) + kChipPadding),
                           30);
        chip->SetCheckState(entry.checked, false);
        connect(chip, &QPushButton::clicked, this, slot);
        row->addWidget(chip);
        chips.push_back(chip);
    }
    return row;
}

QWidget* CFilterSearchDialog::CreateFileTypeSettingWidget()
{
    QVBoxLayout* column = Section(this, "文件类型");
    AddChipRow(column, m_typeList, m_typeChips, &CFilterSearchDialog::slotFileTypeSelect)->addStretch();
    return column->parentWidget();
}

QWidget* CFilterSearchDialog::CreateTimeSettingWidget(FINDFILES_ATTRIBOTE_PARA& record)
{
    QVBoxLayout* column = Section(this, "修改时间段");
    QHBoxLayout* row = AddChipRow(column, m_timeList, m_timeChips, &CFilterSearchDialog::slotFileTimeSelect);
    m_dateCustomButton = CustomRangeButton(this, "filterDateCustomBtn");
    connect(m_dateCustomButton, &QPushButton::clicked, this, &CFilterSearchDialog::slotDateCustomSetting);
    row->addWidget(m_dateCustomButton);
    // The date range shares the row with the time chips, which is why the dialog width is derived
    // from OpenDateRowWidth.
    row->addWidget(CreateDateRangeWidget(record));
    row->addStretch();
    // The editor starts open only when the record already holds a custom date.
    SetDateEditorOpen((record.flags & kFilterCustomDate) != 0);
    return column->parentWidget();
}

QWidget* CFilterSearchDialog::CreateDateRangeWidget(FINDFILES_ATTRIBOTE_PARA& record)
{
    m_startButton = RangePart<QPushButton>(this, "searchDateStartBtn", 18, 30);
    m_startField = DateField(this, "searchDateStartSetting", "起始时间");
    auto* icon = RangePart<QLabel>(this, "searchDateSettingIcon", 18, 30);
    m_endButton = RangePart<QPushButton>(this, "searchDateEndBtn", 18, 30);
    m_endField = DateField(this, "searchDateEndSetting", "截止时间");
    ShowCalendarPicture(m_startButton);
    ShowCalendarPicture(m_endButton);
    ShowRangePicture(icon);
    auto* close = RangePart<QPushButton>(this, "filterDateCloseBtn", 18, 30);
    ShowRangeClosePicture(close);
    connect(close, &QPushButton::clicked, this, &CFilterSearchDialog::slotCloseDateSetting);
    m_dateContainer = RangeContainer(this, "filterDateRangeWidget",
                                     {m_startButton, m_startField, icon, m_endButton, m_endField, close});
    if (record.flags & kFilterCustomDate) {
        m_startField->setText(
            DateText(record.startYear, FilterDateMonth(record.startDate), FilterDateDay(record.startDate)));
        // The stored end is the day after the range.
        m_endField->setText(
            DateText(record.endYear, FilterDateMonth(record.endDate), FilterDateDay(record.endDate) - 1));
    }
    return m_dateContainer;
}

QWidget* CFilterSearchDialog::CreateSizeSettingWidget(FINDFILES_ATTRIBOTE_PARA& record)
{
    QVBoxLayout* column = Section(this, "文件大小");
    AddChipRow(column, m_sizeList, m_sizeChips, &CFilterSearchDialog::slotFileSizeSelect)->addStretch();
    auto* custom = new QHBoxLayout();
    m_sizeCustomButton = CustomRangeButton(this, "filterSizeCustomBtn");
    connect(m_sizeCustomButton, &QPushButton::clicked, this, &CFilterSearchDialog::slotSizeCustomSetting);
    custom->addWidget(m_sizeCustomButton);
    custom->addWidget(CreateSizeRangeWidget(record));
    custom->addStretch();
    column->addLayout(custom);
    SetSizeEditorOpen((record.flags & kFilterCustomSize) != 0);
    return column->parentWidget();
}

QWidget* CFilterSearchDialog::CreateSizeRangeWidget(FINDFILES_ATTRIBOTE_PARA& record)
{
    m_minField = SizeField(this, "filterMinSizeEdit");
    m_maxField = SizeField(this, "filterMaxSizeEdit");
    m_minUnit = RangePart<QComboBox>(this, "filterMinUnitBox", 56, 28);
    m_maxUnit = RangePart<QComboBox>(this, "filterMaxUnitBox", 56, 28);
    // Both boxes take the record's unit only for a custom size that has a known unit. Otherwise
    // they stay on the first entry.
    for (QComboBox* box : {m_minUnit, m_maxUnit}) {
        box->addItems(m_unitList);
        const int index = m_unitList.indexOf(record.unit);
        if ((record.flags & kFilterCustomSize) && index >= 0) box->setCurrentIndex(index);
    }
    // Each box copies its index to the other. setCurrentIndex with an unchanged index emits
    // nothing, so the exchange stops after one step and the two units always match. ReadSizeRange
    // therefore reads only the minimum box.
    connect(m_minUnit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CFilterSearchDialog::slotMinSizeChange);
    connect(m_maxUnit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CFilterSearchDialog::slotMaxSizeChange);
    auto* icon = RangePart<QLabel>(this, "filterSizeRangeIcon", 18, 28);
    icon->setText(QStringLiteral("—"));
    icon->setAlignment(Qt::AlignCenter);
    auto* close = RangePart<QPushButton>(this, "filterSizeCloseBtn", 18, 28);
    ShowRangeClosePicture(close);
    connect(close, &QPushButton::clicked, this, &CFilterSearchDialog::slotCloseSizeSetting);
    m_sizeContainer =
        RangeContainer(this, "filterSizeRangeWidget", {m_minField, m_minUnit, icon, m_maxField, m_maxUnit, close});
    if (record.flags & kFilterCustomSize) {
        m_minField->setText(FileSizeToString(record.smallestSize, record.unit));
        m_maxField->setText(FileSizeToString(record.largestSize, record.unit));
        // Resetting the cursor shows the start of a long number rather than its end.
        m_minField->setCursorPosition(0);
        m_maxField->setCursorPosition(0);
    }
    return m_sizeContainer;
}

// Sums the date container's preferred width and each time chip's width plus one spacing. The
// custom button is left out because it is hidden while the editor is open.
int CFilterSearchDialog::OpenDateRowWidth() const
{
    int width = m_dateContainer->sizeHint().width();
    for (const CFileSearchSelectButton* chip : m_timeChips) width += chip->width() + kChipSpacing;
    return width;
}

void CFilterSearchDialog::SetDateEditorOpen(bool open)
{
    m_dateEditorOpen = open;
    // The custom button and the editor swap places: exactly one of the two is visible.
    m_dateCustomButton->setVisible(!open);
    m_dateContainer->setVisible(open);
}

void CFilterSearchDialog::SetSizeEditorOpen(bool open)
{
    m_sizeEditorOpen = open;
    m_sizeCustomButton->setVisible(!open);
    m_sizeContainer->setVisible(open);
}

void CFilterSearchDialog::CloseCalendar() { m_calendar->close(); }

// Chips do not use QPushButton's checkable state. Flipping the sender here is what makes a click
// toggle it, and the other chips keep their state.
void CFilterSearchDialog::ToggleSender(const std::vector<CFileSearchSelectButton*>& chips)
{
    for (CFileSearchSelectButton* chip : chips)
        if (chip == sender()) chip->SetCheckState(true, true);
}

void CFilterSearchDialog::slotFileTypeSelect(bool) { ToggleSender(m_typeChips); }

void CFilterSearchDialog::slotFileTimeSelect(bool)
{
    ToggleSender(m_timeChips);
    // Clicking a time chip closes the date editor but keeps its field texts. getFilterAttributes
    // then reads the chips instead of the fields.
    SetDateEditorOpen(false);
}

void CFilterSearchDialog::slotFileSizeSelect(bool)
{
    ToggleSender(m_sizeChips);
    SetSizeEditorOpen(false);
}

void CFilterSearchDialog::slotDateCustomSetting(bool)
{
    // Unchecking the time chips makes the custom range the only time condition.
    for (CFileSearchSelectButton* chip : m_timeChips) chip->SetCheckState(false, false);
    SetDateEditorOpen(true);
}

void CFilterSearchDialog::slotSizeCustomSetting(bool)
{
    for (CFileSearchSelectButton* chip : m_sizeChips) chip->SetCheckState(false, false);
    SetSizeEditorOpen(true);
}

void CFilterSearchDialog::slotCloseDateSetting(bool)
{
    SetDateEditorOpen(false);
    // Clearing m_startDate as well keeps a later end date from being checked against a start that
    // was removed.
    m_startDate = QDate();
    m_startField->clear();
    m_endField->clear();
    CloseCalendar();
}

void CFilterSearchDialog::slotCloseSizeSetting(bool)
{
    SetSizeEditorOpen(false);
    m_minField->clear();
    m_maxField->clear();
}

void CFilterSearchDialog::slotMinSizeChange(int index) { m_maxUnit->setCurrentIndex(index); }

void CFilterSearchDialog::slotMaxSizeChange(int index) { m_minUnit->setCurrentIndex(index); }

// These areas are in m_dateContainer coordinates. They hold because the container has zero margins
// and spacing, so the start button and field fill its first pixels.
QRect CFilterSearchDialog::StartArea() const
{
    return QRect(0, 0, m_startButton->width() + m_startField->width(), m_dateContainer->height());
}

QRect CFilterSearchDialog::EndArea() const
{
    return QRect(m_endButton->x(), 0, m_endButton->width() + m_endField->width(), m_dateContainer->height());
}

bool CFilterSearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            // The press's global position is mapped into the date container, whichever watched
            // object received it.
            const QPoint inRange = m_dateContainer->mapFromGlobal(press->globalPos());
            int mode = -1;
            if (StartArea().contains(inRange))
                mode = CCustomCalendarWidget::kModeStart;
            else if (EndArea().contains(inRange))
                mode = CCustomCalendarWidget::kModeEnd;
            if (mode >= 0) {
                // Initialize runs for any press on a date area. The calendar is moved and shown
                // only while the editor is open, since a closed editor's areas are still computed.
                m_calendar->Initialize(mode);
                if (m_dateEditorOpen) {
                    m_calendar->move(m_dateContainer->mapToGlobal(QPoint(0, 0)) + kCalendarOffset);
                    m_calendar->show();
                }
            } else if (m_calendar->isVisible() && !m_calendar->geometry().contains(press->globalPos())) {
                CloseCalendar();
            }
        }
    }
    // Every event goes on to the base filter, so presses still reach their targets.
    return CPopupDialog::eventFilter(watched, event);
}

void CFilterSearchDialog::slotSetCalendarTime(QDate date, int mode)
{
    const QString text = DateText(date.year(), date.month(), date.day());
    if (mode != CCustomCalendarWidget::kModeStart) {
        // Uses the stored start date, or the one parsed from the start field. Example: with a
        // start on the 5th, picking the 4th as end returns early, leaving the calendar open and
        // the field unchanged. Equal dates are accepted.
        const QDate start = m_startDate.isValid() ? m_startDate : FieldDate(m_startField);
        if (start.isValid() && date < start) return;
        m_endField->setText(text);
    } else {
        const QDate end = FieldDate(m_endField);
        // A start later than a filled end is refused the same way.
        if (end.isValid() && end < date) return;
        m_startDate = date;
        m_startField->setText(text);
        update();
    }
    CloseCalendar();
    m_startField->update();
    m_endField->update();
}

void CFilterSearchDialog::slotStartSearchClicked(bool)
{
    CloseCalendar();
    FINDFILES_ATTRIBOTE_PARA record;
    getFilterAttributes(record);
    // The record is emitted before close(), so receivers get it while the dialog still exists.
    emit signalStartFilterSearch(record, m_hasConditions);
    close();
}

void CFilterSearchDialog::slotCloseBtnClicked(bool checked)
{
    CloseCalendar();
    CPopupDialog::slotCloseBtnClicked(checked);
}

void CFilterSearchDialog::getFilterAttributes(FINDFILES_ATTRIBOTE_PARA& record)
{
    // The chip bits are ORed into the record's existing flags, so bits already in the record stay
    // set.
    record.flags |= CheckedBits(m_typeChips, kFilterTypeFirstBit);
    // An open editor replaces its chips. A closed editor leaves its field texts unread, even if
    // they are filled.
    if (m_dateEditorOpen)
        ReadDateRange(record);
    else
        record.flags |= CheckedBits(m_timeChips, kFilterTimeFirstBit);
    if (m_sizeEditorOpen)
        ReadSizeRange(record);
    else
        record.flags |= CheckedBits(m_sizeChips, kFilterSizeFirstBit);
    record.name = nullptr;
    ColloctFilterInfo(record);
}

void CFilterSearchDialog::ReadDateRange(FINDFILES_ATTRIBOTE_PARA& record)
{
    // Both fields are split before the emptiness checks. SetDateSetting writes only texts that
    // split into exactly three parts.
    QStringList startParts = m_startField->text().split('.');
    QStringList endParts = m_endField->text().split('.');
    const bool hasStart = !m_startField->text().isEmpty();
    const bool hasEnd = !m_endField->text().isEmpty();
    if (!hasStart && !hasEnd) return;
    record.flags |= kFilterCustomDate;
    // One filled field is a range of that one day.
    if (!hasStart)
        SetDateSetting(record, endParts, endParts);
    else if (!hasEnd)
        SetDateSetting(record, startParts, startParts);
    else
        SetDateSetting(record, startParts, endParts);
}

void CFilterSearchDialog::ReadSizeRange(FINDFILES_ATTRIBOTE_PARA& record)
{
    // Two empty fields add no size condition and leave the record's size fields untouched.
    if (m_minField->text().isEmpty() && m_maxField->text().isEmpty()) return;
    record.flags |= kFilterCustomSize;
    record.unit = m_minUnit->currentText();
    const uint64_t unitBytes = UnitBytes(record.unit);
    // Example: min 5 with MB gives lower 5 * 1048576 = 5242880. With max empty, upper is
    // kNoUpperSizeBound.
    uint64_t lower = SizeCount(m_minField) * unitBytes;
    // An empty upper field is no upper bound, whatever the lower field holds.
    uint64_t upper = m_maxField->text().isEmpty() ? kNoUpperSizeBound : SizeCount(m_maxField) * unitBytes;
    // A reversed pair is swapped: min 10 and max 2 in KB give lower 2048 and upper 10240. A
    // maximum of 0 below the minimum is taken as no upper bound, not swapped.
    if (upper < lower) {
        if (upper == 0)
            upper = kNoUpperSizeBound;
        else
            std::swap(upper, lower);
    }
    record.smallestSize = lower;
    record.largestSize = upper;
}

void CFilterSearchDialog::ColloctFilterInfo(const FINDFILES_ATTRIBOTE_PARA& record)
{
    // Only bits in kFilterConditionBits count as conditions when deciding whether any filter was
    // chosen.
    m_hasConditions = (record.flags & kFilterConditionBits) != 0;
}

void CFilterSearchDialog::SetDateSetting(FINDFILES_ATTRIBOTE_PARA& record, QStringList& startParts,
                                         QStringList& endParts)
{
    // Text that does not split into three parts leaves that end's record fields unchanged.
    if (startParts.size() == 3) {
        record.startYear = startParts[0].toInt();
        record.startDate = PackFilterDate(startParts[1].toInt(), startParts[2].toInt());
    }
    if (endParts.size() == 3) {
        record.endYear = endParts[0].toInt();
        // The end is stored as the day after the chosen day. CreateDateRangeWidget subtracts one
        // when it shows the date again.
        record.endDate = PackFilterDate(endParts[1].toInt(), endParts[2].toInt() + 1);
    }
}

QString CFilterSearchDialog::FileSizeToString(unsigned long long sizeBytes, QString unit)
{
    const uint64_t unitBytes = UnitBytes(unit);
    // The no-upper-bound values, in both the current and the legacy form, and unknown units show
    // as an empty field.
    if (sizeBytes == kNoUpperSizeBound || sizeBytes == kLegacyNoUpperSizeBound || unitBytes == 0) return QString();
    // Integer division truncates, so 1536 bytes shown in KB reads 1.
    return QString::number(sizeBytes / unitBytes);
}
