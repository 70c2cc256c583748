#pragma once

#include <QByteArray>
#include <QList>

// Whether a Content-Encoding value says the body comes as it is: empty, or
// "identity" alone (in any case, listed any number of times). Every request
// of ours asks for the body as it is; one coded all the same (gzip,
// deflate, anything else) is no answer to it: read as it is it would be
// garbage, and inflated it could be any size.
inline bool toviBodySentAsIs(const QByteArray& contentEncoding)
{
    const QList<QByteArray> codings = contentEncoding.split(',');
    for (const QByteArray& coding : codings) {
        const QByteArray name = coding.trimmed();
        if (!name.isEmpty() && name.toLower() != "identity")
            return false;
    }
    return true;
}
