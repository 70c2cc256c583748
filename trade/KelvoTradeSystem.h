#pragma once

#include "ITradeInf.h"
#include "Singleton.h"

#include <QPointer>
#include <QVariantList>

class KelvoTrade_Windows;
class QKelvoTrade;

// The plug-in's root object: its side of ITradeInf. It runs the host's
// commands, hands out the trade widget and the commodity class window (made
// once, by the constructor) and carries every answer to the host. The host
// places the two widgets in its pages, which then own them; the root holds
// them by QPointer and deletes only those never placed. The session reaches
// the root by its signals alone, which the root connects. GUI thread only.
class KelvoTradeSystem : public ITradeInf, public Singleton<KelvoTradeSystem>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ITradeInf_iid)
    Q_INTERFACES(ITradeInf)

public:
    // The plug-in's own windows.
    explicit KelvoTradeSystem(QObject* parent = nullptr);
    // windows opens every window of the root and its session; it outlives
    // the root and the widgets the root hands out.
    explicit KelvoTradeSystem(KelvoTrade_Windows& windows, QObject* parent = nullptr);
    ~KelvoTradeSystem() override;

    void sendCommand(int cmd, QVariant paras) override;
    // which 1: the commodity class window; any other value: the trade widget.
    QWidget* widgetFor(QWidget* host, int which) override;
    // Whether the user of the last server choice is a test user.
    bool isTestUser() override;

    // Shows text through the host (RespMessage); with question true the host
    // answers yes or no through a pointer to a bool preset to true, which is
    // returned as the host left it. The host connects signal_CmdResponse
    // directly, on the GUI thread.
    bool showMessage(const QString& text, bool question, QWidget* over = nullptr);

    QKelvoTrade* session() const;

private:
    void answerLogin(int code, const QString& text);
    void login(const QVariantList& list);
    void applyPriceData(const QVariantList& list);
    void openTradeDialog(const QVariantList& list, bool quick);

    KelvoTrade_Windows& m_windows;
    QPointer<QKelvoTrade> m_trade;
    QPointer<QWidget> m_classWindow;
};
