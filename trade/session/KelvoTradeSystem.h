#pragma once

#include "ITradeInf.h"
#include "Singleton.h"

// The plug-in's root object: its side of ITradeInf.
class KelvoTradeSystem : public ITradeInf, public Singleton<KelvoTradeSystem>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ITradeInf_iid)
    Q_INTERFACES(ITradeInf)

public:
    explicit KelvoTradeSystem(QObject* parent = nullptr);

    // No trade session exists yet: commands are ignored and no widget is
    // handed out.
    void sendCommand(int cmd, QVariant paras) override;
    QWidget* widgetFor(QWidget* host, int which) override;
    bool isTestUser() override;
};
