// Preloaded (LD_PRELOAD) into a test's child process to make its file
// system behave as another one does, as FILE_SYSTEM_SHIM says:
//   no-hard-links  link() and linkat() fail with EPERM, as on FAT, exFAT
//                  and some FUSE file systems;
//   nfs-locks      flock() takes a lock over the whole file as NFS does,
//                  which an exclusive lock needs a descriptor opened for
//                  writing for (EBADF otherwise);
// and to kill it at a step chosen, as a player's power button or the OOM
// killer would, whatever the file system:
//   KILL_AT_STEP   K: the process kills itself (SIGKILL) at the K-th step,
//                  counted from 1, before the step is taken. A step is a
//                  call that changes what a file holds or what a name
//                  stands for: write, ftruncate, fchmod, rename, renameat2,
//                  unlink, unlinkat, rmdir, link, linkat, symlink;
//   KILL_STEPS_ON  names separated by '/': only the steps on files of these
//                  names count, and on the hidden names beside them
//                  (".<name>.<anything>", where writes and kept files put
//                  their copies);
//   KILL_STEPS_OF  "removals": only the removals count (unlink, unlinkat,
//                  rmdir), so that a run is cut off after each of them.

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool shimIs(const char* name)
{
    const char* shim = std::getenv("FILE_SYSTEM_SHIM");
    return shim && std::strcmp(shim, name) == 0;
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Whether a path names one of the files whose steps count.
bool counts(const char* path)
{
    const char* names = std::getenv("KILL_STEPS_ON");
    if (!names)
        return true;
    if (!path)
        return false;
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    for (const char* name = names; *name;) {
        const char* end = std::strchr(name, '/');
        const size_t length = end ? size_t(end - name) : std::strlen(name);
        if ((std::strlen(base) == length && std::strncmp(base, name, length) == 0)
            || (base[0] == '.' && std::strncmp(base + 1, name, length) == 0 && base[1 + length] == '.'))
            return true;
        name += length + (end ? 1 : 0);
    }
    return false;
}

// The same for the file an open descriptor stands for.
bool countsFd(int fd)
{
    if (!std::getenv("KILL_STEPS_ON"))
        return true;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length < 0)
        return false;
    path[length] = '\0';
    return counts(path);
}

enum class Step { Change, Removal };

// One more step when it counts; the last one the process takes when it is
// the one named.
void step(bool counted, Step kind = Step::Change)
{
    static const long killAt = [] {
        const char* at = std::getenv("KILL_AT_STEP");
        return at ? std::atol(at) : 0L;
    }();
    static const bool onlyRemovals = [] {
        const char* of = std::getenv("KILL_STEPS_OF");
        return of && std::strcmp(of, "removals") == 0;
    }();
    static std::atomic<long> steps{0};
    if (onlyRemovals && kind != Step::Removal)
        return;
    if (killAt > 0 && counted && ++steps == killAt)
        ::kill(::getpid(), SIGKILL);
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size)
{
    step(countsFd(fd));
    return next<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
}

int ftruncate(int fd, off_t length)
{
    step(countsFd(fd));
    return next<int (*)(int, off_t)>("ftruncate")(fd, length);
}

// The name that libraries built for large files call.
int ftruncate64(int fd, off64_t length)
{
    step(countsFd(fd));
    return next<int (*)(int, off64_t)>("ftruncate64")(fd, length);
}

int fchmod(int fd, mode_t mode)
{
    step(countsFd(fd));
    return next<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

int rename(const char* from, const char* to)
{
    step(counts(from) || counts(to));
    return next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    step(counts(from) || counts(to));
    return next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(fromDir, from, toDir, to,
                                                                                      flags);
}

int unlink(const char* path)
{
    step(counts(path), Step::Removal);
    return next<int (*)(const char*)>("unlink")(path);
}

int unlinkat(int dir, const char* path, int flags)
{
    step(counts(path), Step::Removal);
    return next<int (*)(int, const char*, int)>("unlinkat")(dir, path, flags);
}

int rmdir(const char* path)
{
    step(counts(path), Step::Removal);
    return next<int (*)(const char*)>("rmdir")(path);
}

int symlink(const char* target, const char* path)
{
    step(counts(path));
    return next<int (*)(const char*, const char*)>("symlink")(target, path);
}

int link(const char* from, const char* to)
{
    step(counts(from) || counts(to));
    if (shimIs("no-hard-links")) {
        errno = EPERM;
        return -1;
    }
    return next<int (*)(const char*, const char*)>("link")(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    step(counts(from) || counts(to));
    if (shimIs("no-hard-links")) {
        errno = EPERM;
        return -1;
    }
    return next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromDir, from, toDir, to, flags);
}

int flock(int fd, int operation)
{
    if (!shimIs("nfs-locks"))
        return next<int (*)(int, int)>("flock")(fd, operation);
    struct flock lock = {};
    lock.l_whence = SEEK_SET;
    switch (operation & ~LOCK_NB) {
    case LOCK_SH: lock.l_type = F_RDLCK; break;
    case LOCK_EX: lock.l_type = F_WRLCK; break;
    case LOCK_UN: lock.l_type = F_UNLCK; break;
    default: errno = EINVAL; return -1;
    }
    return ::fcntl(fd, (operation & LOCK_NB) ? F_OFD_SETLK : F_OFD_SETLKW, &lock);
}

} // extern "C"
