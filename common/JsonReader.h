#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

// Reads JSON from a server or a file into Qt's JSON values. Qt's parser
// leaks the first value of a repeated key when it is an object or array, so
// memory would grow with what a peer sends: a text that repeats a key in
// any object is refused before Qt parses it. Everything else reads exactly
// as Qt's parser reads it.
namespace JsonReader {

// The document in `utf8`, or a null document with `error` (when given)
// saying why not.
QJsonDocument parse(const QByteArray& utf8, QString* error = nullptr);

} // namespace JsonReader
