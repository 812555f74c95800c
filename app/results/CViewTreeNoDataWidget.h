// Stands in for a result tree that holds no item: a picture and a tip that
// names what is missing.
#pragma once

#include <QWidget>

class QLabel;

class CViewTreeNoDataWidget : public QWidget {
    Q_OBJECT
public:
    explicit CViewTreeNoDataWidget(QWidget* parent = nullptr);

    // The tip of tree type 1, 2 or 3; any other type keeps the tip.
    void SetNoDataType(int treeType);
    void SetTipsText(const QString& text);
    QString TipsText() const;

private:
    QLabel* m_tips = nullptr;
};
