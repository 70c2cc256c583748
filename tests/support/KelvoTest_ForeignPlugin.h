#pragma once

#include <QObject>

// A plug-in module whose root answers another interface id than the trading
// plug-in's: it loads, but is no trading plug-in.
class KelvoTest_ForeignPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.kelvo.test.Foreign/1.0")

public:
    explicit KelvoTest_ForeignPlugin(QObject* parent = nullptr);
};
