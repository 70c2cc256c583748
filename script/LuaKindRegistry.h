#pragma once

#include "LuaObjectRegistry.h"

#include <QHash>
#include <QList>

// The live registered objects of one kind by handle, so a script table is
// resolved to its object with one hash lookup. An entry counts only while the
// process-wide object registry still holds the same object under the handle:
// after the interpreter closed, a handle of a new interpreter never finds an
// object of the old one.
template <typename T>
class LuaKindRegistry
{
public:
    static void insert(int handle, T* object)
    {
        if (handle != 0)
            table().insert(handle, object);
    }

    static void remove(int handle, const T* object)
    {
        const auto it = table().find(handle);
        if (it != table().end() && it.value() == object)
            table().erase(it);
    }

    static T* find(int handle)
    {
        T* object = table().value(handle, nullptr);
        return object && luaObjectOfHandle(handle) == object ? object : nullptr;
    }

    // Every object entered and not yet removed.
    static QList<T*> all() { return table().values(); }

private:
    static QHash<int, T*>& table()
    {
        static QHash<int, T*> objects;
        return objects;
    }
};
