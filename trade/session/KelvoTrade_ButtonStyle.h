#pragma once

#include <QString>

// The style sheets of the action windows' buttons: the teal gradient of the
// confirming button and the green one of the other, 11 pt, white, 21 px
// high, at least 65 px wide, square and borderless, lighter on hover,
// darker when pressed, grey when disabled, framed when it has the focus.
QString tealButtonStyle(const QString& objectName);
QString greenButtonStyle(const QString& objectName);
