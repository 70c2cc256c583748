#include "Tovi_TcpSocket.h"

#include <QThread>
#include <QtTest>

class tst_TcpSocketCounters : public QObject
{
    Q_OBJECT

private slots:
    void countsOnlyOnceEnabledPerDirection();
};

void tst_TcpSocketCounters::countsOnlyOnceEnabledPerDirection()
{
    quint32 rate = 1;
    quint64 total = 1;
    Tovi_TcpSocket::count(Tovi_TcpSocket::Sent, 500);
    Tovi_TcpSocket::getSpeed(&rate, &total, false);
    QCOMPARE(total, quint64(0));
    QCOMPARE(rate, quint32(0));

    Tovi_TcpSocket::enableCalculater();
    QVERIFY(Tovi_TcpSocket::isCalculaterEnabled());
    Tovi_TcpSocket::count(Tovi_TcpSocket::Sent, 100);
    Tovi_TcpSocket::count(Tovi_TcpSocket::Sent, 20);
    Tovi_TcpSocket::count(Tovi_TcpSocket::Received, 7);
    Tovi_TcpSocket::getSpeed(&rate, &total, false);
    QCOMPARE(total, quint64(120));
    Tovi_TcpSocket::getSpeed(&rate, &total, true);
    QCOMPARE(total, quint64(7));

    // The rate is what one whole second carried: the bytes above show up as
    // the rate within the next second.
    quint32 sentRate = 0;
    QTRY_VERIFY_WITH_TIMEOUT((Tovi_TcpSocket::getSpeed(&sentRate, &total, false), sentRate == 120), 2500);
    QTRY_COMPARE_WITH_TIMEOUT((Tovi_TcpSocket::getSpeed(&sentRate, &total, false), sentRate), quint32(0), 2500);
    QCOMPARE(total, quint64(120));
}

QTEST_GUILESS_MAIN(tst_TcpSocketCounters)
#include "tst_TcpSocketCounters.moc"
