#pragma once

#include <QString>

// The text of a style sheet file (a resource such as ":/res/main.qss"): GBK,
// ending at its first zero byte. Empty when the file cannot be read.
QString gbkStyleSheet(const QString& path);
