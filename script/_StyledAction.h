#pragma once

#include <QObject>

class QLabel;
class QMenu;

// Draws the hover highlight of a coloured context-menu entry, which the menu
// does not draw for the label that shows it: a dark-gray background with a
// dark-blue frame while the pointer is over the label. It also takes the
// highlight off the menu's plain entries when the pointer arrives. Lives as
// the label's child and event filter.
class _StyledAction : public QObject
{
    Q_OBJECT

public:
    _StyledAction(QMenu* menu, QLabel* label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu* m_menu;
    bool m_hovered = false;
};
