// The search settings popup: four search kinds on four tabs, each with its
// history chips; it reads the search history when made and writes it back
// when destroyed. The history file is its owner's alone (mode 0600), and is
// never written through a link.
#pragma once

#include <QDialog>
#include <QStringList>

#include "SearchKinds.h"

class CButtonUnderlineWidget;
class CDateSearchWidget;
class CFormatSearchWidget;
class CNameSearchWidget;
class CPopupTitleBarWidget;
class CSearchTypeSetting;
class CSizeSearchWidget;
class QVBoxLayout;

class CSearchSettingWidget : public QDialog {
    Q_OBJECT
public:
    // The history file beside the executable.
    static QString DefaultHistoryPath();

    explicit CSearchSettingWidget(QWidget* parent, QString historyPath = DefaultHistoryPath());
    ~CSearchSettingWidget() override;

    void Initialize(int kind, QString text);
    // Puts a non-blank text first in the current kind's history unless it is there already.
    void AddSearchHistory(QString text);
    void RemoveHistory();
    void ResetSearchMode(int kind);

    int CurrentKind() const { return m_kind; }
    const QStringList& History(int kind) const { return m_history[kind]; }
    CButtonUnderlineWidget* Tab(int kind) const { return m_tabs[kind]; }
    CSearchTypeSetting* Panel(int kind) const { return m_panels[kind]; }
    CSizeSearchWidget* SizePanel() const { return m_sizePanel; }
    CDateSearchWidget* DatePanel() const { return m_datePanel; }
    CPopupTitleBarWidget* TitleBar() const { return m_titleBar; }

signals:
    void signalSearchSettingReturn(const QString& text, int kind, bool kindChanged, bool run);

public slots:
    void slotCloseBtnClicked(bool checked);
    void slotSearchTypeClicked(bool checked);
    void slotSearchSettingReturn(const QString& text, bool run);
    void slotRemoveGroup(int unused);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ReadSearchHistoryConfig();
    void WriteSearchHistoryConfig();
    void BuildTabs(QVBoxLayout* layout);
    void BuildPanels(QVBoxLayout* layout);

    // Tabs and panels are indexed by kind; the tabs stand in the order name, time, size, format.
    CButtonUnderlineWidget* m_tabs[kSearchKindCount] = {};
    CSearchTypeSetting* m_panels[kSearchKindCount] = {};
    CNameSearchWidget* m_namePanel = nullptr;
    CSizeSearchWidget* m_sizePanel = nullptr;
    CDateSearchWidget* m_datePanel = nullptr;
    CFormatSearchWidget* m_formatPanel = nullptr;
    QVBoxLayout* m_layout = nullptr;
    CPopupTitleBarWidget* m_titleBar = nullptr;
    int m_kind = kSearchKindName;
    // Newest first, indexed by kind.
    QStringList m_history[kSearchKindCount];
    const QString m_historyPath;
};
