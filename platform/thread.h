// An operating-system thread with a stack size of our choosing (std::thread cannot set one):
// the search keeps large per-ply records on its stack.
#pragma once

#include <cstddef>

class NativeThread {
public:
    NativeThread() = default;
    ~NativeThread();
    NativeThread(const NativeThread&) = delete;
    NativeThread& operator=(const NativeThread&) = delete;

    // Runs entry(argument) on a new thread with the given stack size. A thread that cannot be
    // started ends the process.
    void start(void (*entry)(void*), void* argument, size_t stackSize);
    // Waits for the thread to end; does nothing when it was never started or already joined.
    void join();
    bool started() const { return running; }

private:
    bool running = false;
    // Room for the native handle, so that no system header leaks into the engine.
    alignas(16) unsigned char storage[16] = {};
};
