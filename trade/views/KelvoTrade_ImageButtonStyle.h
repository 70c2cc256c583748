#pragma once

#include <QString>

// The style of a push button drawn from three images (normal, hover,
// pressed) with a white 16-pixel caption.
QString imageButtonStyle(const QString& normal, const QString& hover, const QString& pressed);
