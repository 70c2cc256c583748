#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

// The order forms' widgets by object name.

template<typename T>
T* named(QWidget* parent, const char* name)
{
    T* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

inline QLabel* textLabel(QWidget* parent, const char* name, const QString& text)
{
    QLabel* l = named<QLabel>(parent, name);
    l->setText(text);
    return l;
}
