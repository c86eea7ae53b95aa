// Directory creation over the file-status query and the system's make-directory call.
#include "platform/directory.h"

#include <string>
#include <sys/stat.h>

#ifdef _WIN32
#include <direct.h>
static int makeDirectory(const char* path) { return _mkdir(path); }
#else
static int makeDirectory(const char* path) { return mkdir(path, 0777); }
#endif

void ensureDirectory(const char* path) {
    // stat refuses a trailing separator on some systems, so ask about the bare name.
    std::string name(path);
    while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.pop_back();
    struct stat info;
    if (stat(name.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFDIR) return;
    (void)makeDirectory(name.c_str());
}
