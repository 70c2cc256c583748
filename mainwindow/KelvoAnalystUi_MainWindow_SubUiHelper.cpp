/*
 * Creates one close button and from then on only repositions it. The event filter does its work
 * once it is installed on the button's container, as TradeHelper does.
 */
#include "KelvoAnalystUi_MainWindow_SubUiHelper.h"

#include <QEvent>
#include <QPushButton>
#include <QWidget>

KelvoAnalystUi_MainWindow::SubUiHelper::SubUiHelper(KelvoAnalystUi_MainWindow* window)
    : QObject(window)
    , m_window(window)
{
}

QPushButton* KelvoAnalystUi_MainWindow::SubUiHelper::addCloseButton(QWidget* container)
{
    if (!m_closeButton) {
        m_closeButton = new QPushButton(container);
        m_closeButton->setFocusPolicy(Qt::NoFocus);
        m_closeButton->setFixedSize(18, 18);
        m_closeButton->setObjectName(QStringLiteral("m_closeButton"));
        connect(m_closeButton, &QPushButton::clicked, m_window, &KelvoAnalystUi_MainWindow::slot_BtnClicked);
        m_closeButton->raise();
    }
    // The two corners describe 23 x 23, but the fixed size holds the button to 18 x 18: at width
    // 300 it spans x 275 to 292.
    m_closeButton->setGeometry(QRect(QPoint(container->width() - 25, 2), QPoint(container->width() - 3, 24)));
    return m_closeButton;
}

bool KelvoAnalystUi_MainWindow::SubUiHelper::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && m_closeButton && watched == m_closeButton->parent())
        addCloseButton(static_cast<QWidget*>(watched));
    // False lets the container handle the event too.
    return false;
}
