#pragma once

class QWidget;

// The outermost ancestor of w, following parentWidget() upwards; null when w
// is null or has no parent. The order dialogs take it as their parent.
QWidget* topMostParent(QWidget* w);
