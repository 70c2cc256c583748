/*
 * Streams the fields one after another, choosing the encoding by each QVariant's type.
 */
#include "KelvoTest_ParameterBlob.h"

#include <QColor>
#include <QDataStream>
#include <QIODevice>

QByteArray parameterBlob(const QVariantList& fields)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pinned so that the bytes do not change with the Qt version in use.
    out.setVersion(QDataStream::Qt_4_6);
    for (const QVariant& field : fields) {
        if (field.userType() == QMetaType::QColor)
            out << field.value<QColor>();
        else
            out << field.toDouble();
    }
    return bytes;
}
