#include "platform/AppendFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

AppendOpen openToAppend(QFile& file, const QString& path)
{
    if (file.isOpen())
        file.close();
    file.setFileName(path);
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a FIFO that has a reader would
    // end that reader's input.
    struct stat info = {};
    if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return AppendOpen::NotARegularFile;
    // What stands there by the time of the open does not make it wait
    // either: a FIFO without a reader fails it (ENXIO), anything else that
    // opens is told apart by what the descriptor is.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == ENXIO || errno == EISDIR || errno == ENODEV ? AppendOpen::NotARegularFile : AppendOpen::Failed;
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return AppendOpen::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return AppendOpen::NotARegularFile;
    }
    // A regular file never blocks a write; the descriptor is made an
    // ordinary one again.
    ::fcntl(fd, F_SETFL, O_APPEND);
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return AppendOpen::Failed;
    }
    return AppendOpen::Opened;
}

} // namespace platform
