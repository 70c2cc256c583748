/*
 * Makes an empty widget that page, as its parent, deletes along with itself.
 */
#include "KelvoTrade_PlaceholderWindows.h"

#include <QWidget>

QWidget* KelvoTrade_PlaceholderWindows::createOrderWindow(QWidget* page)
{
    QWidget* placeholder = new QWidget(page);
    placeholder->setObjectName(QStringLiteral("QPeltClient_OrderWindow"));
    return placeholder;
}
