#include "platform/SaveFile.h"

#include "platform/FileLock.h"
#include "platform/SideName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// What the temporary file of a write is named: ".<name>.tmp-" and a tag.
const QString kMarker = QStringLiteral(".tmp-");

class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Whether the name still stands for the open file: the name itself, not
// what a link there points to.
bool namesFile(int fd, const QByteArray& path)
{
    struct stat open = {};
    struct stat named = {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

// The other holders of such a lock are a leftover cleaning that looks at
// the file for a moment and a writer that is just closing it.
const int kLockWaitMs = 2000;

// A new, empty, locked file under a temporary name beside name in dir.
int createLockedTemporary(const QString& dir, const QString& name, QByteArray* tempPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = QFile::encodeName(dir + QLatin1Char('/') + sideName(name, kMarker, newSideTag()));
        Descriptor fd(::open(candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (fd.get() < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (!lockExclusively(fd.get(), kLockWaitMs)) {
            const int error = errno;
            ::unlink(candidate.constData());
            errno = error;
            return -1;
        }
        // A cleaning in another process may have taken the new file for a
        // leftover before it was locked; then it is gone, and another name
        // is drawn.
        if (!namesFile(fd.get(), candidate))
            continue;
        *tempPath = candidate;
        return fd.release();
    }
    errno = EEXIST;
    return -1;
}

// Temporary files of earlier writes of name in dir that nobody holds any
// more: their writer (a write of the file, or a copy of it kept aside) was
// killed. One that is locked belongs to a live writer and stays.
void removeLeftovers(const QString& dir, const QString& name)
{
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& entry : entries) {
        if (temporaryFileTarget(entry) != name)
            continue;
        const QByteArray path = QFile::encodeName(dir + QLatin1Char('/') + entry);
        // Opened for writing, as the lock needs; a writer's file stays
        // writable until it takes its place.
        const Descriptor fd(::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat info = {};
        if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (!tryLockExclusively(fd.get()))
            continue;
        if (namesFile(fd.get(), path))
            ::unlink(path.constData());
    }
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Copies what is left to read from in to out.
QFileDevice::FileError copyContent(int in, int out)
{
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return QFileDevice::ReadError;
        }
        if (got == 0)
            return QFileDevice::NoError;
        if (!writeAll(out, buffer.constData(), got))
            return QFileDevice::WriteError;
    }
}

mode_t modeOf(QFileDevice::Permissions permissions)
{
    mode_t mode = 0;
    const struct {
        QFileDevice::Permissions qt;
        mode_t bit;
    } bits[] = {
        {QFileDevice::ReadOwner | QFileDevice::ReadUser, S_IRUSR},
        {QFileDevice::WriteOwner | QFileDevice::WriteUser, S_IWUSR},
        {QFileDevice::ExeOwner | QFileDevice::ExeUser, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP},
        {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH},
        {QFileDevice::WriteOther, S_IWOTH},
        {QFileDevice::ExeOther, S_IXOTH},
    };
    for (const auto& b : bits) {
        if (permissions & b.qt)
            mode |= b.bit;
    }
    return mode;
}

// Renames from to a name that nothing stands at; fails with EEXIST when
// something does.
bool renameToFreeName(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot rename so (some FUSE and network ones):
    // looked at first, which only a process racing for the same name beats.
    struct stat taken = {};
    if (::lstat(to.constData(), &taken) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

// The whole-file write: fill puts the content into a temporary file, which
// then takes its place at target, replacing what stands there or only at a
// name that is free. The temporary file is one of the writes of the file at
// owner, beside it, so that the leftover cleaning of that file takes it
// when the write is cut off. mode < 0: that of a plain file replaced, or
// the default for new files.
QFileDevice::FileError writeWhole(const QFileInfo& owner, const QByteArray& target, bool replace, int mode,
                                  const std::function<QFileDevice::FileError(int)>& fill)
{
    // The folder the name stands in, not the one a link there points into.
    const QString dir = owner.absolutePath();
    const QString name = owner.fileName();
    if (name.isEmpty())
        return QFileDevice::OpenError;
    if (mode < 0) {
        struct stat old = {};
        if (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
            mode = int(old.st_mode & 07777);
    }

    removeLeftovers(dir, name);
    QByteArray temp;
    const Descriptor fd(createLockedTemporary(dir, name, &temp));
    if (fd.get() < 0)
        return QFileDevice::OpenError;
    const auto fail = [&temp](QFileDevice::FileError error) {
        const int reason = errno;
        ::unlink(temp.constData());
        errno = reason;
        return error;
    };
    const QFileDevice::FileError filled = fill(fd.get());
    if (filled != QFileDevice::NoError)
        return fail(filled);
    // The mode only now: until it takes its place the file stays writable,
    // so that the cleaning can take the lock of one a killed write left.
    if (mode >= 0 && ::fchmod(fd.get(), mode_t(mode)) != 0)
        return fail(QFileDevice::PermissionsError);
    if (::fsync(fd.get()) != 0)
        return fail(QFileDevice::WriteError);
    // Still locked while it takes its place, so no cleaning can take it.
    if (replace ? ::rename(temp.constData(), target.constData()) != 0 : !renameToFreeName(temp, target))
        return fail(QFileDevice::RenameError);
    return QFileDevice::NoError;
}

QFileDevice::FileError writeWhole(const QString& path, int mode, const std::function<QFileDevice::FileError(int)>& fill)
{
    const QFileInfo info(path);
    return writeWhole(info, QFile::encodeName(info.absoluteFilePath()), true, mode, fill);
}

// Opens the source of a copy: a file that can be read, not a folder.
int openSource(const QString& from, int flags, struct stat* info)
{
    Descriptor in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | flags));
    if (in.get() < 0 || ::fstat(in.get(), info) != 0 || S_ISDIR(info->st_mode))
        return -1;
    return in.release();
}

} // namespace

QFileDevice::FileError saveWholeFile(const QString& path, const QByteArray& bytes,
                                     QFileDevice::Permissions permissions)
{
    const int mode = permissions ? int(modeOf(permissions)) : -1;
    return writeWhole(path, mode, [&bytes](int fd) {
        return writeAll(fd, bytes.constData(), bytes.size()) ? QFileDevice::NoError : QFileDevice::WriteError;
    });
}

QFileDevice::FileError copyWholeFile(const QString& from, const QString& path)
{
    struct stat info = {};
    const Descriptor in(openSource(from, 0, &info));
    if (in.get() < 0)
        return QFileDevice::OpenError;
    return writeWhole(path, int(info.st_mode & 0777), [&in](int fd) { return copyContent(in.get(), fd); });
}

QFileDevice::FileError copyWholeFileAside(const QString& from, const QString& path)
{
    struct stat info = {};
    const Descriptor in(openSource(from, O_NOFOLLOW, &info));
    if (in.get() < 0)
        return QFileDevice::OpenError;
    return writeWhole(QFileInfo(from), QFile::encodeName(QFileInfo(path).absoluteFilePath()), false,
                      int(info.st_mode & 07777), [&in](int fd) { return copyContent(in.get(), fd); });
}

void removeWriteLeftovers(const QString& path)
{
    const QFileInfo info(path);
    removeLeftovers(info.absolutePath(), info.fileName());
}

QString temporaryFileTarget(const QString& entryName)
{
    return sideNameTarget(entryName, kMarker);
}

} // namespace platform
