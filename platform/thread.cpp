// The native thread behind NativeThread: _beginthreadex on Windows, pthreads elsewhere.
#include "platform/thread.h"

#include <cstdint>
#include <exception>
#include <new>

namespace {
// What the new thread is to run; it owns the record and frees it before running the entry.
struct Launch {
    void (*entry)(void*);
    void* argument;
};

// The record is copied onto this thread's stack and freed before the entry runs, so the heap block
// is released even when the entry never returns.
void runLaunch(void* p) {
    const Launch launch = *static_cast<Launch*>(p);
    delete static_cast<Launch*>(p);
    launch.entry(launch.argument);
}
}  // namespace

#ifdef _WIN32
#include <windows.h>
#include <process.h>
using NativeHandle = HANDLE;

static unsigned __stdcall trampoline(void* p) {
    runLaunch(p);
    return 0;
}

static bool createThread(NativeHandle* handle, void (*entry)(void*), void* argument, size_t stackSize) {
    // The new thread takes ownership of the record and deletes it in runLaunch; when no thread is
    // created nothing else would free it, so it is deleted here.
    Launch* launch = new Launch{entry, argument};
    // With STACK_SIZE_PARAM_IS_A_RESERVATION, stackSize sets the reserved stack size instead of
    // the initially committed size.
    const uintptr_t h = _beginthreadex(nullptr, unsigned(stackSize), trampoline, launch,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (h == 0) {
        delete launch;
        return false;
    }
    *handle = reinterpret_cast<HANDLE>(h);
    return true;
}

static void joinThread(NativeHandle* handle) {
    WaitForSingleObject(*handle, INFINITE);
    CloseHandle(*handle);
}
#else
#include <pthread.h>
using NativeHandle = pthread_t;

extern "C" {
static void* trampoline(void* p) {
    runLaunch(p);
    return nullptr;
}
}

static bool createThread(NativeHandle* handle, void (*entry)(void*), void* argument, size_t stackSize) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    Launch* launch = new Launch{entry, argument};
    // The record is deleted if either the stack-size setting or the thread creation fails; the
    // attribute object is destroyed in every case, which leaves an already created thread
    // unaffected.
    const bool ok = pthread_attr_setstacksize(&attributes, stackSize) == 0 &&
                    pthread_create(handle, &attributes, trampoline, launch) == 0;
    pthread_attr_destroy(&attributes);
    if (!ok) delete launch;
    return ok;
}

static void joinThread(NativeHandle* handle) { pthread_join(*handle, nullptr); }
#endif

static NativeHandle* native(unsigned char* storage) { return reinterpret_cast<NativeHandle*>(storage); }

void NativeThread::start(void (*entry)(void*), void* argument, size_t stackSize) {
    static_assert(sizeof(NativeHandle) <= sizeof(storage), "native handle does not fit");
    // The process ends when no thread can be created; running becomes true only after success, so
    // join and the destructor act only on a handle that exists.
    if (!createThread(native(storage), entry, argument, stackSize)) std::terminate();
    running = true;
}

void NativeThread::join() {
    if (!running) return;
    joinThread(native(storage));
    running = false;
}

NativeThread::~NativeThread() {
    // A thread still running here would outlive the object that it runs on.
    if (running) std::terminate();
}
