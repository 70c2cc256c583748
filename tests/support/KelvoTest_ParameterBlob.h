#pragma once

#include <QByteArray>
#include <QVariantList>

// An indicator parameter blob as the parameter streams hold it: QColor
// values as colours, every other field as a double, in order.
QByteArray parameterBlob(const QVariantList& fields);
