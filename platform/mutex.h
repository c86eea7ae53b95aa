// A mutex over the operating system's lightest lock: a critical section on Windows, a plain
// mutex elsewhere. It offers lock/unlock only, which is all std::condition_variable_any needs.
#pragma once

#include <cstdint>

class CriticalSectionMutex {
public:
    CriticalSectionMutex();
    ~CriticalSectionMutex();
    CriticalSectionMutex(const CriticalSectionMutex&) = delete;
    CriticalSectionMutex& operator=(const CriticalSectionMutex&) = delete;

    void lock();
    void unlock();

private:
    // Room for the native lock object, so that no system header leaks into the engine.
    alignas(16) unsigned char storage[64];
};
