#include "platform/KeptFile.h"

#include "platform/SaveFile.h"
#include "platform/SideName.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// What a kept file is named: ".<name>.kept-" and a tag. No leftover
// cleaning takes such a name; whoever keeps it lets it go.
const QString kKeptMarker = QStringLiteral(".kept-");

// A second name for the file at current, made as a copy: a file gets the
// same bytes and mode, a link the same target. For file systems without
// second names, where the original has to stay under its own name.
bool copyAside(const QByteArray& current, const struct stat& old, const QByteArray& kept)
{
    if (S_ISLNK(old.st_mode)) {
        QByteArray target(int(old.st_size) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlink(current.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size())
            return false;
        target.truncate(int(length));
        return ::symlink(target.constData(), kept.constData()) == 0;
    }
    // Under a temporary name until it is whole: a copy cut off is a
    // leftover of a write, never a kept file that a roll-back would put in
    // place of the good one.
    return copyWholeFileAside(QFile::decodeName(current), QFile::decodeName(kept)) == QFileDevice::NoError;
}

} // namespace

QString keptFileTarget(const QString& entryName)
{
    return sideNameTarget(entryName, kKeptMarker);
}

QString newKeepTag()
{
    return newSideTag();
}

bool isKeepTag(const QString& tag)
{
    return isSideTag(tag);
}

QString keptFilePath(const QString& path, const QString& tag)
{
    const QFileInfo info(path);
    return info.absolutePath() + QLatin1Char('/') + sideName(info.fileName(), kKeptMarker, tag);
}

bool restoreKeptFile(const QString& path, const QString& tag)
{
    const QByteArray kept = QFile::encodeName(keptFilePath(path, tag));
    const QByteArray current = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat keptInfo = {};
    if (::lstat(kept.constData(), &keptInfo) != 0)
        return errno == ENOENT;
    // Still the same file under both names (it was not replaced yet): a
    // rename would change nothing and leave the second name.
    struct stat currentInfo = {};
    if (::lstat(current.constData(), &currentInfo) == 0 && currentInfo.st_dev == keptInfo.st_dev
        && currentInfo.st_ino == keptInfo.st_ino)
        return ::unlink(kept.constData()) == 0;
    return ::rename(kept.constData(), current.constData()) == 0;
}

bool removeKeptFile(const QString& path, const QString& tag)
{
    return ::unlink(QFile::encodeName(keptFilePath(path, tag)).constData()) == 0 || errno == ENOENT;
}

KeptFile::~KeptFile()
{
    discard();
}

bool KeptFile::keep(const QString& path, const QString& tag)
{
    discard();
    const QFileInfo info(path);
    const QByteArray current = QFile::encodeName(info.absoluteFilePath());
    struct stat old = {};
    if (info.fileName().isEmpty() || (!tag.isEmpty() && !isKeepTag(tag)))
        return false;
    if (::lstat(current.constData(), &old) != 0)
        return errno == ENOENT;
    if (S_ISDIR(old.st_mode))
        return false;

    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString keptTag = tag.isEmpty() ? newKeepTag() : tag;
        const QString keptPath = keptFilePath(info.absoluteFilePath(), keptTag);
        const QByteArray kept = QFile::encodeName(keptPath);
        bool copied = false;
        if (::link(current.constData(), kept.constData()) != 0) {
            if (errno == EEXIST) {
                if (!tag.isEmpty())
                    return false; // the name given is taken
                continue;
            }
            // No second names here (FAT, exFAT, some FUSE file systems): a
            // copy instead, so that the name itself always holds a file.
            if (!copyAside(current, old, kept))
                return false;
            copied = true;
        }
        // Replaced by someone else in the meantime: not what was there.
        struct stat now = {};
        struct stat keptInfo = {};
        const bool same = ::lstat(current.constData(), &now) == 0 && now.st_dev == old.st_dev
            && now.st_ino == old.st_ino && ::lstat(kept.constData(), &keptInfo) == 0
            && (copied || (keptInfo.st_dev == old.st_dev && keptInfo.st_ino == old.st_ino));
        if (!same) {
            ::unlink(kept.constData());
            return false;
        }
        m_path = info.absoluteFilePath();
        m_tag = keptTag;
        return true;
    }
    return false;
}

QString KeptFile::keptPath() const
{
    return isKept() ? keptFilePath(m_path, m_tag) : QString();
}

bool KeptFile::restore()
{
    if (!isKept())
        return false;
    if (!restoreKeptFile(m_path, m_tag))
        return false;
    release();
    return true;
}

void KeptFile::discard()
{
    if (isKept())
        removeKeptFile(m_path, m_tag);
    release();
}

void KeptFile::release()
{
    m_path.clear();
    m_tag.clear();
}

} // namespace platform
