#pragma once

#include "JsonField.h"

#include <QList>
#include <QString>

// The "Para" of a trade reply: a JSON string holding the text of the
// command's own object. Parsed as JSON, never evaluated; a text that is no
// object reads as a missing value, so every key of it reads as 0, "" or false.
JsonField readPara(const QString& para);

// The elements of value that are objects, in array order (others are passed
// over); false, leaving objects as they were, when value is no array.
bool arrayObjects(const JsonField& value, QList<JsonField>* objects);
