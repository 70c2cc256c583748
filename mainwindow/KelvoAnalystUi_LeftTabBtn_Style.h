#pragma once

#include "KelvoAnalystUi_LeftTabBtn.h"

#include <QProxyStyle>

// The one style of the left tabs: the application's style, except that item
// texts are drawn vertically, each character centred on a line of its own,
// the lines centred in the whole button.
class KelvoAnalystUi_LeftTabBtn::Style : public QProxyStyle
{
public:
    // The process's style, made by the first tab. It is a child of the
    // application object, so it never outlives it.
    static Style* shared();

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;

private:
    Style();
};
