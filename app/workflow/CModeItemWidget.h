// One recovery-mode tile of the home page: a picture and a title, turning
// blue with the mode's description while the mouse is over it. The tile takes
// no presses itself; the page finds the tile under the cursor.
#pragma once

#include <QString>
#include <QWidget>

#include "CPairedOverrideCursor.h"
#include "ModeItemInfo.h"

class QGraphicsDropShadowEffect;
class QLabel;

class CModeItemWidget : public QWidget {
    Q_OBJECT
public:
    // Titles and descriptions are shown as rich text: the caller escapes
    // texts that did not come with the application.
    CModeItemWidget(QWidget* parent, const ModeItemInfo& info);

    int GetMode() const { return m_mode; }
    // Sets the title and appends the description to the one already shown.
    void UpdateItemText(const QString& title, const QString& description);
    // Appends description as paragraphs, one per "#"-separated part; all
    // but the last are drawn with tight line spacing.
    static void StrToHtml(const QString& text, QString& html);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Also on hide: a pressed tile's page is replaced without the tile
    // seeing the mouse leave.
    void EndHover();
    void ShowNormalLook();

    QLabel* m_iconLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
    QGraphicsDropShadowEffect* m_shadow = nullptr;
    QString m_iconPath;
    QString m_descriptionText;
    QLabel* m_descriptionLabel = nullptr;
    int m_mode = -1;
    bool m_hovered = false;
    CPairedOverrideCursor m_overrideCursor;
};
