// The native lock behind CriticalSectionMutex.
#include "platform/mutex.h"

#include <new>

#ifdef _WIN32
#include <windows.h>
using NativeLock = CRITICAL_SECTION;
static void createLock(NativeLock* l) { InitializeCriticalSection(l); }
static void destroyLock(NativeLock* l) { DeleteCriticalSection(l); }
static void acquire(NativeLock* l) { EnterCriticalSection(l); }
static void releaseLock(NativeLock* l) { LeaveCriticalSection(l); }
#else
#include <mutex>
using NativeLock = std::mutex;
// Placement new builds the std::mutex inside the byte storage, so destroyLock has to call the
// destructor directly rather than delete it.
static void createLock(NativeLock* l) { new (l) std::mutex(); }
static void destroyLock(NativeLock* l) { l->~mutex(); }
static void acquire(NativeLock* l) { l->lock(); }
static void releaseLock(NativeLock* l) { l->unlock(); }
#endif

static NativeLock* native(unsigned char* storage) { return reinterpret_cast<NativeLock*>(storage); }

// The native lock is created here and destroyed in the destructor, so lock and unlock are valid
// only between the two; the static_assert checks only that the lock fits in the 64 bytes.
CriticalSectionMutex::CriticalSectionMutex() {
    static_assert(sizeof(NativeLock) <= sizeof(storage), "native lock does not fit");
    createLock(native(storage));
}
CriticalSectionMutex::~CriticalSectionMutex() { destroyLock(native(storage)); }
void CriticalSectionMutex::lock() { acquire(native(storage)); }
void CriticalSectionMutex::unlock() { releaseLock(native(storage)); }
