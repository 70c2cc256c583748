#pragma once

// Publishes the one instance of a process-wide class T. T derives from
// Singleton<T> after its Qt base; constructing T stores it, destroying it
// clears the pointer. There is no lazy creation: instance() is null while no
// T exists. Every shared object that compiles this header keeps its own
// pointer, because the deliverables are built with hidden visibility.
template <class T>
class Singleton
{
public:
    static T* instance() { return s_instance; }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() { s_instance = static_cast<T*>(this); }
    ~Singleton() { s_instance = nullptr; }

private:
    static T* s_instance;
};

template <class T>
T* Singleton<T>::s_instance = nullptr;
