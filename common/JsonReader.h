#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

// Reads JSON from a server or a file into Qt's JSON values. Qt's parser
// leaks the first value of a repeated key when it is an object or array, so
// memory would grow with what a peer sends: a text that repeats a key in
// any object (keys built and compared as Qt does) is refused before Qt parses
// it. A text nested deeper than Qt reads (1024 levels) is refused where it
// passes that depth, without reading on. The check keeps only the keys of
// the open objects. Everything else reads exactly as Qt's parser reads it.
namespace JsonReader {

// The document in `utf8`, or a null document with `error` (when given)
// saying why not.
QJsonDocument parse(const QByteArray& utf8, QString* error = nullptr);

} // namespace JsonReader
