// One scan-kind option of the wizard: a check mark, an icon, a title and a
// description, chosen by a press and started by a double click.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

class CScanItemWidget : public QWidget {
    Q_OBJECT
public:
    CScanItemWidget(QWidget* parent, int scanType, const QString& icon, const QString& title,
                    const QString& description);

    int GetScanType() const { return m_scanType; }
    bool IsChecked() const { return m_checked; }
    // Shows the matching check mark; emits nothing.
    void SetChecked(bool checked);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void signalScanItemStateChanage(int scanType, bool doubleClick);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_scanType = 0;
    bool m_checked = false;
    QLabel* m_checkLabel = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_descriptionLabel = nullptr;
};
