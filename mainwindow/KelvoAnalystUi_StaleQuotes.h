#pragma once

#include <QObject>
#include <QPointer>

class QGraphicsColorizeEffect;
class QWidget;

// Greys the quote page while the quote link is down, so that the prices it
// still shows read as stale, not as live.
class KelvoAnalystUi_StaleQuotes : public QObject
{
    Q_OBJECT

public:
    explicit KelvoAnalystUi_StaleQuotes(QWidget* page);

    // Follows this link from now on (any object with the long links'
    // signal_NetStateChanged(int)); the page is grey until it connects.
    void follow(QObject* link);

private slots:
    void slot_NetStateChanged(int state);

private:
    QGraphicsColorizeEffect* m_veil;
    QPointer<QObject> m_link;
};
