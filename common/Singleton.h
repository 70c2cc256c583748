#pragma once

// Publishes the one instance of a process-wide class T. T derives from
// Singleton<T> after its Qt base; constructing T publishes it, destroying it
// clears the pointer. There is no lazy creation: instance() is null while no
// T exists. Every shared object that compiles this header keeps its own
// pointer, because the deliverables are built with hidden visibility.
//
// The constructor keeps the base, not a T*: while it runs only the base
// exists. The cast to T happens in instance(), on the finished object.
template <class T>
class Singleton
{
public:
    static T* instance() { return s_instance ? static_cast<T*>(s_instance) : nullptr; }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() { s_instance = this; }
    ~Singleton() { s_instance = nullptr; }

private:
    static Singleton* s_instance;
};

template <class T>
Singleton<T>* Singleton<T>::s_instance = nullptr;
