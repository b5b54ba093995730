// Preloaded (LD_PRELOAD) into a test's child process to make its file
// system behave as another one does, or to cut it off, as FILE_SYSTEM_SHIM
// says:
//   no-hard-links  link() and linkat() fail with EPERM, as on FAT, exFAT
//                  and some FUSE file systems;
//   nfs-locks      flock() takes a lock over the whole file as NFS does,
//                  which an exclusive lock needs a descriptor opened for
//                  writing for (EBADF otherwise);
//   kill-after-removal:N
//                  the process is killed (SIGKILL) right after it has
//                  removed its N-th file or folder (unlink(), unlinkat(),
//                  rmdir()), as a kill or a power cut there would leave it.

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

bool shimIs(const char* name)
{
    const char* shim = std::getenv("FILE_SYSTEM_SHIM");
    return shim && std::strcmp(shim, name) == 0;
}

std::atomic<long> g_removals{0};

// Passes on the result of a removal, after which the process may be killed.
int removed(int result)
{
    static const char prefix[] = "kill-after-removal:";
    const char* shim = std::getenv("FILE_SYSTEM_SHIM");
    if (result == 0 && shim && std::strncmp(shim, prefix, sizeof prefix - 1) == 0
        && ++g_removals == std::atol(shim + sizeof prefix - 1))
        ::kill(::getpid(), SIGKILL);
    return result;
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int link(const char* from, const char* to)
{
    if (shimIs("no-hard-links")) {
        errno = EPERM;
        return -1;
    }
    return next<int (*)(const char*, const char*)>("link")(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    if (shimIs("no-hard-links")) {
        errno = EPERM;
        return -1;
    }
    return next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromDir, from, toDir, to, flags);
}

int unlink(const char* path)
{
    return removed(next<int (*)(const char*)>("unlink")(path));
}

int unlinkat(int dir, const char* path, int flags)
{
    return removed(next<int (*)(int, const char*, int)>("unlinkat")(dir, path, flags));
}

int rmdir(const char* path)
{
    return removed(next<int (*)(const char*)>("rmdir")(path));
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
