#pragma once

#include "tFBFJData.h"
#include "tGraphData.h"

#include <QByteArray>
#include <QMetaType>
#include <QSharedPointer>

// A quote packet of the quote link (KelvoAnalyst_PriceInterfaceWire).
Q_DECLARE_METATYPE(QSharedPointer<QByteArray>)

// Registers the payloads that the quote and chart-data links hand to the GUI
// thread through queued signals. Any thread, any number of times; the links
// call it when they are made.
void registerMarketDataMetaTypes();
