/*
 * Puts the one shared style on each tab; setStyle() takes no ownership.
 */
#include "KelvoAnalystUi_LeftTabBtn.h"

#include "KelvoAnalystUi_LeftTabBtn_Style.h"

KelvoAnalystUi_LeftTabBtn::KelvoAnalystUi_LeftTabBtn(QWidget* parent)
    : QPushButton(parent)
{
    if (Style* style = Style::shared())
        setStyle(style);
}
