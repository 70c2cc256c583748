#pragma once

#include "HoldWindowFixture.h"

#include <QApplication>

// A session logged in to the loopback trade server, with the trade data of
// HoldWindowFixture set again after the login replaced it: AG01 at 100
// with span 5 and 2 decimals. Questions of the root get the preset answer.
class PositionActionsFixture : public HoldWindowFixture
{
public:
    explicit PositionActionsFixture(const KelvoTest_TradeConfig::Options& options = KelvoTest_TradeConfig::Options())
        : HoldWindowFixture(options)
    {
        QObject::connect(
            root.get(), &ITradeInf::signal_CmdResponse, root.get(),
            [this](int cmd, QVariant paras) {
                const QVariantList list = paras.toList();
                auto* asked = static_cast<bool*>(list.value(1).value<void*>());
                if (cmd == RespMessage && asked)
                    *asked = answer;
            },
            Qt::DirectConnection);
    }

    // Logs in, then sets the data the windows read.
    bool start()
    {
        if (!loginAndLoad())
            return false;
        // The details come from the web service after the login; wait for
        // them so they do not replace the ones set here.
        if (!QTest::qWaitFor([] { return !merpDInfoMap.isEmpty(); }, 5000))
            return false;
        CMerpDTO ag;
        ag.mpid = 1;
        ag.mpcode = QStringLiteral("AG01");
        ag.mpname = QStringLiteral("白银");
        ag.mpamount = 10;
        ag.span = 5;
        ag.mpprecision = 2;
        merpMap.clear();
        merpMap.insert(ag.mpcode, ag);
        merpDInfoMap.clear();
        MerpDInfo detail;
        detail.SMid = 5;
        detail.SMName = QStringLiteral("银条");
        detail.SDDays = 30;
        merpDInfoMap.insert(detail.SMid, detail);
        quote("AG01", 100);
        return true;
    }

    // The shown top-level window of class Window; null when none.
    template <class Window>
    static Window* shown()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<Window*>(window); found && found->isVisible())
                return found;
        }
        return nullptr;
    }
    template <class Window>
    static void closeAll()
    {
        while (Window* window = shown<Window>())
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The requests of bc sent since the login.
    QList<KelvoTest_TradeServer::Request> sent(const QString& bc) const
    {
        QList<KelvoTest_TradeServer::Request> found;
        for (const auto& request : server.requests(0)) {
            if (request.bc == bc)
                found.append(request);
        }
        return found;
    }

    bool answer = true;
};
