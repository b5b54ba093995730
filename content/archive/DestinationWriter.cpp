/*
 * Unpacks archive items into a destination folder without ever following a link that the archive
 * or the folder holds. The caller calls open once, then per item beginItem, any number of writes
 * through the returned stream, and endItem, and at last finish; reportFailure and failure may come
 * in between. Every path is opened step by step from a descriptor of the destination, and each
 * file or link is first written under a hidden temporary name in its own folder and then renamed
 * over the real name. A serial number ties each stream to its item, a mutex guards the shared
 * state, and only the first failure reason is kept.
 */
#include "content/archive/DestinationWriter.h"

#include "core/Log.h"
#include "core/SafePath.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sevenzip;

namespace {

// Longer link targets are not paths this platform can resolve.
constexpr int kMaxLinkTarget = 4095;

// Every temporary name is this prefix followed by "<pid>-<item>-<attempt>".
const char* const kTempPrefix = ".unpack-";

// The plug-in's view of one item's data: everything goes to the writer,
// which checks that the item is still the current one.
class ItemOutStream final : public ISequentialOutStream
{
public:
    // The count starts at one, which is the reference handed over by the new in beginItem.
    ItemOutStream(DestinationWriter* writer, std::uint64_t serial) : m_writer(writer), m_serial(serial) {}

    // Only the two interfaces the plug-in may ask for are answered; a successful answer adds one
    // reference for the asker.
    HRESULT QueryInterface(const Guid& iid, void** object) noexcept override
    {
        *object = nullptr;
        if (!(iid == IID_IUnknown || iid == IID_ISequentialOutStream))
            return E_NOINTERFACE;
        *object = static_cast<ISequentialOutStream*>(this);
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() noexcept override { return ++m_refs; }
    // The destructor is private, so the object goes only here, when the last reference is dropped.
    std::uint32_t Release() noexcept override
    {
        const std::uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    // A stream kept past its item still calls in, but its serial no longer matches and the writer
    // refuses it.
    HRESULT Write(const void* data, std::uint32_t size, std::uint32_t* processed) noexcept override
    {
        try {
            return m_writer->write(m_serial, data, size, processed);
        } catch (...) { // nothing may be thrown back into the plug-in
            // Any exception, of whatever kind, reaches the plug-in as E_OUTOFMEMORY.
            return E_OUTOFMEMORY;
        }
    }

private:
    ~ItemOutStream() = default;

    // Atomic, so the count stays right if references are taken and dropped on different threads.
    std::atomic<std::uint32_t> m_refs{1};
    DestinationWriter* const m_writer;
    const std::uint64_t m_serial;
};

// The system's message for an errno value, decoded from the local encoding.
QString errorText(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

// Unknown codes are shown by number, for example 42 as "result 42".
QString resultText(std::int32_t result)
{
    switch (result) {
    case OpUnsupportedMethod: return QStringLiteral("unsupported method");
    case OpDataError: return QStringLiteral("data error");
    case OpCrcError: return QStringLiteral("CRC error");
    case OpUnavailable: return QStringLiteral("data unavailable");
    case OpUnexpectedEnd: return QStringLiteral("unexpected end of data");
    case OpDataAfterEnd: return QStringLiteral("data after the end");
    case OpIsNotArc: return QStringLiteral("not an archive");
    case OpHeadersError: return QStringLiteral("headers error");
    case OpWrongPassword: return QStringLiteral("wrong password");
    default: return QStringLiteral("result %1").arg(result);
    }
}

// A link at linkPath (relative to the destination) may point anywhere below
// the destination. Leading ".." steps climb the link's own folders, which
// are real folders (nothing is created through a link), so they are resolved
// here; any ".." after a name could pass through another link and is left to
// safeJoinPath to refuse, as are steps above the destination.
bool linkStaysInside(const QString& linkPath, const QString& target)
{
    // Empty and absolute targets are refused before any resolving.
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return false;
    // The folders holding the link, e.g. "a/b/l" gives a and b.
    QStringList folders = linkPath.split(QLatin1Char('/'));
    folders.removeLast();
    QStringList rest = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Worked example: link "a/b/l" with target "../../c" leaves no folders and rest "c", so "c" is
    // checked. With "../../../c" the third step finds no folder left and stops, so "../c" goes on
    // unchanged. A "." step is simply dropped.
    while (!rest.isEmpty() && (rest.first() == QLatin1String(".") || rest.first() == QLatin1String(".."))) {
        if (rest.first() == QLatin1String("..")) {
            if (folders.isEmpty())
                break;
            folders.removeLast();
        }
        rest.removeFirst();
    }
    QString resolved;
    // Only the verdict is used; the joined path is thrown away.
    return safeJoinPath(QString(), (folders + rest).join(QLatin1Char('/')), resolved);
}

// The first entry, by name and depth first, below the folder name in the
// folder dirFd, as a path that starts with path (the folder's own); empty
// when the folder holds nothing. Links are not entered.
QString firstEntryBelow(int dirFd, const QByteArray& name, const QString& path)
{
    // O_NOFOLLOW makes a link under name fail to open, which is how links are never entered.
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QString();
    // On success the stream owns fd and closedir closes it; only on failure is it closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return QString();
    }
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (entryName != "." && entryName != "..")
            names.append(entryName);
    }
    // readdir gives no order, so names are sorted by their bytes to make the answer repeatable.
    std::sort(names.begin(), names.end());
    QString found;
    if (!names.isEmpty()) {
        found = path + QLatin1Char('/') + QFile::decodeName(names.first());
        struct stat info;
        // The check does not follow links, so only a real folder is descended; an empty one is
        // itself the answer.
        if (::fstatat(::dirfd(dir), names.first().constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISDIR(info.st_mode)) {
            const QString deeper = firstEntryBelow(::dirfd(dir), names.first(), found);
            if (!deeper.isEmpty())
                found = deeper;
        }
    }
    ::closedir(dir);
    return found;
}

// Why a folder under name (in dirFd) cannot be replaced by a file, naming
// what keeps it there, so that the player knows what to move.
QString folderInTheWay(int dirFd, const QByteArray& name, const QString& path)
{
    // An empty result means firstEntryBelow found nothing, or could not open the folder.
    const QString inside = firstEntryBelow(dirFd, name, path);
    if (inside.isEmpty())
        return QStringLiteral("an empty folder stands there");
    return QStringLiteral("a folder stands there, holding ") + inside;
}

// Setting -1 makes a second call do nothing, which the destructor and discardCurrent rely on.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

// Static: clears temporary entries left anywhere below destDir, hidden ones too. Only whole names
// of the form prefix plus three digit runs, such as ".unpack-1234-7-0", match.
void DestinationWriter::removeLeftovers(const QString& destDir)
{
    static const QRegularExpression tempName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(QLatin1String(kTempPrefix)) + QStringLiteral("[0-9]+-[0-9]+-[0-9]+")));
    // Links to folders are listed, not entered; a temporary link is removed
    // itself, never what it points to.
    QDirIterator it(destDir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Real folders are never removed, even under a matching name; temporary entries are only
        // files or links.
        if ((info.isDir() && !info.isSymLink()) || !tempName.match(info.fileName()).hasMatch())
            continue;
        if (QFile::remove(path))
            Log::instance()->info(QStringLiteral("unpack leftover removed: ") + path);
        else
            Log::instance()->critical(QStringLiteral("failed to remove unpack leftover: ") + path);
    }
}

// An unfinished temporary entry is removed while the parent descriptor is still open.
DestinationWriter::~DestinationWriter()
{
    discardCurrent();
    closeFd(m_parentFd);
    closeFd(m_rootFd);
}

// Returns false with the reason in m_failure; every item starts as not done.
bool DestinationWriter::open(const QString& destDir, std::vector<ArchiveItem> items)
{
    // The destination itself is the caller's choice and may lie behind links.
    if (!QDir().mkpath(destDir)) {
        m_failure = QStringLiteral("cannot create the destination ") + destDir;
        return false;
    }
    // No O_NOFOLLOW here: this is the one place a link may be followed, and all later paths are
    // opened relative to this descriptor.
    m_rootFd = ::open(QFile::encodeName(destDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_rootFd < 0) {
        m_failure = QStringLiteral("cannot open the destination ") + destDir + QStringLiteral(": ") + errorText(errno);
        return false;
    }
    m_items = std::move(items);
    m_done.assign(m_items.size(), false);
    return true;
}

// Returns a new descriptor the caller must close, or -1 with reason set. Each step is opened
// without following links, and a missing step is created with mode 0777 less the umask; an empty
// list gives a copy of the root.
int DestinationWriter::openFolder(const QStringList& parts, QString& reason)
{
    // A copy, so closing the previous step inside the loop never closes the root.
    int fd = ::dup(m_rootFd);
    QString walked;
    for (const QString& part : parts) {
        walked += (walked.isEmpty() ? QString() : QStringLiteral("/")) + part;
        const QByteArray name = QFile::encodeName(part);
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(fd, name.constData(), flags);
        // EEXIST covers a name that appeared meanwhile; the second open then decides whether it is
        // a folder.
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(fd, name.constData(), 0777) == 0 || errno == EEXIST)
                next = ::openat(fd, name.constData(), flags);
        }
        if (next < 0) {
            const int error = errno;
            struct stat info;
            // ELOOP and ENOTDIR mean something other than a folder holds the name; the no-follow
            // stat tells a link from a file.
            if (error != ELOOP && error != ENOTDIR)
                reason = QStringLiteral("cannot create the folder ") + walked + QStringLiteral(": ") + errorText(error);
            else if (::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
                reason = QStringLiteral("not a folder (a link is never followed): ") + walked
                    + QStringLiteral(" is a link");
            else
                reason = QStringLiteral("not a folder: ") + walked + QStringLiteral(" is a file");
            ::close(fd);
            return -1;
        }
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Consecutive items in one folder reuse the cached descriptor. For "a/b/c.txt" the parent is
// "a/b"; for "c.txt" it is empty and the destination itself.
bool DestinationWriter::enterParent(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash < 0 ? QString() : path.left(slash);
    if (m_parentFd >= 0 && parent == m_parentPath)
        return true;
    // Closed first, so after a failed open the cache holds -1 and is never reused.
    closeFd(m_parentFd);
    QString reason;
    m_parentFd = openFolder(parent.isEmpty() ? QStringList() : parent.split(QLatin1Char('/')), reason);
    if (m_parentFd < 0) {
        fail(reason);
        return false;
    }
    m_parentPath = parent;
    return true;
}

// Tries up to 100 names differing in the attempt number. For a file, O_EXCL creates only a new
// one; EEXIST moves on, any other error stops.
bool DestinationWriter::createTemp(ArchiveItem::Kind kind)
{
    // Hidden, short (so that any real name fits) and unique in the folder.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_current.tempName = QStringLiteral("%1%2-%3-%4")
                                 .arg(QLatin1String(kTempPrefix))
                                 .arg(::getpid())
                                 .arg(m_current.serial)
                                 .arg(attempt)
                                 .toLatin1();
        if (kind == ArchiveItem::Kind::Symlink) {
            // The link is made at the end; only the name is reserved here.
            struct stat info;
            // A link only needs a free name; any stat result other than ENOENT counts as taken.
            if (::fstatat(m_parentFd, m_current.tempName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
                && errno == ENOENT)
                return true;
            continue;
        }
        m_current.fd = ::openat(m_parentFd, m_current.tempName.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_current.fd >= 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    // The name is cleared so discardCurrent will not unlink an entry it did not create.
    const int error = errno;
    m_current.tempName.clear();
    fail(QStringLiteral("cannot create a file in ") + (m_parentPath.isEmpty() ? QStringLiteral(".") : m_parentPath)
         + QStringLiteral(": ") + errorText(error));
    return false;
}

// Skipped items and folders get no stream; files and links get one tied to a fresh serial, which
// turns away streams of earlier items.
HRESULT DestinationWriter::beginItem(std::uint32_t index, ISequentialOutStream** stream)
{
    *stream = nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    discardCurrent(); // an item the library never ended
    if (index >= m_items.size())
        return fail(QStringLiteral("unknown item %1").arg(index));
    const ArchiveItem& item = m_items[index];

    m_current = Current();
    m_current.index = index;
    m_current.serial = ++m_serial;
    m_current.active = true;

    switch (item.kind) {
    case ArchiveItem::Kind::Skip:
        return S_OK;
    // The whole folder path is made from the destination, each step checked like any other.
    case ArchiveItem::Kind::Directory: {
        QString reason;
        const int fd = openFolder(item.path.split(QLatin1Char('/')), reason);
        if (fd < 0)
            return fail(reason);
        ::close(fd);
        return S_OK;
    }
    case ArchiveItem::Kind::File:
    case ArchiveItem::Kind::Symlink:
        break;
    }

    // On failure the item is cleared, so its writes and its end find no active item; the reason
    // set by fail stays the one reported.
    if (!enterParent(item.path) || !createTemp(item.kind)) {
        m_current = Current();
        return E_FAIL;
    }
    // The last path segment; with no slash lastIndexOf gives -1, so the whole path is taken.
    m_current.name = QFile::encodeName(item.path.mid(item.path.lastIndexOf(QLatin1Char('/')) + 1));
    *stream = new ItemOutStream(this, m_current.serial);
    return S_OK;
}

HRESULT DestinationWriter::write(std::uint64_t serial, const void* data, std::uint32_t size, std::uint32_t* processed)
{
    if (processed)
        *processed = 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_current.active || serial != m_current.serial)
        return E_FAIL;

    if (m_items[m_current.index].kind == ArchiveItem::Kind::Symlink) {
        // The limit counts all chunks together: 4000 bytes held plus 200 more exceed 4095 and
        // fail.
        if (m_current.linkTarget.size() + qint64(size) > kMaxLinkTarget)
            return fail(QStringLiteral("link target too long: ") + m_items[m_current.index].path);
        m_current.linkTarget.append(static_cast<const char*>(data), int(size));
    } else {
        const char* bytes = static_cast<const char*>(data);
        std::uint32_t left = size;
        // Partial writes are continued and EINTR retried; a write of zero bytes counts as EIO.
        while (left > 0) {
            const ssize_t done = ::write(m_current.fd, bytes, left);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0) {
                const int error = done < 0 ? errno : EIO;
                fail(QStringLiteral("cannot write ") + m_items[m_current.index].path + QStringLiteral(": ")
                     + errorText(error));
                return resultFromErrno(error);
            }
            bytes += done;
            left -= std::uint32_t(done);
        }
    }
    // processed is set only once every byte is taken.
    if (processed)
        *processed = size;
    return S_OK;
}

HRESULT DestinationWriter::endItem(std::int32_t result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_current.active)
        return fail(QStringLiteral("item result without an item"));
    // A failed item leaves nothing behind: its temporary entry is removed before the failure is
    // recorded.
    if (result != OpOk) {
        const QString path = m_items[m_current.index].path;
        discardCurrent();
        return fail(resultText(result) + QStringLiteral(" in ") + path);
    }
    const HRESULT placed = placeCurrent();
    if (placed == S_OK)
        m_done[m_current.index] = true;
    else
        discardCurrent();
    // Cleared on both paths, so the next beginItem finds no open item.
    m_current = Current();
    return placed;
}

HRESULT DestinationWriter::placeCurrent()
{
    const ArchiveItem& item = m_items[m_current.index];
    if (item.kind == ArchiveItem::Kind::Skip || item.kind == ArchiveItem::Kind::Directory)
        return S_OK;

    if (item.kind == ArchiveItem::Kind::Symlink) {
        const QByteArray& target = m_current.linkTarget;
        // symlinkat takes a C string and would cut the target at a zero byte, so such a target is
        // refused rather than shortened.
        if (target.contains('\0') || !linkStaysInside(item.path, QFile::decodeName(target)))
            return fail(QStringLiteral("link leaving the destination refused: ") + item.path + QStringLiteral(" -> ")
                        + QFile::decodeName(target));
        // The link is made under the reserved temporary name and then renamed like a file.
        if (::symlinkat(target.constData(), m_parentFd, m_current.tempName.constData()) != 0) {
            const int error = errno;
            m_current.tempName.clear(); // nothing was created
            return fail(QStringLiteral("cannot create the link ") + item.path + QStringLiteral(": ") + errorText(error));
        }
    } else {
        // Mode and time are set on the open descriptor; UTIME_OMIT leaves the access time as it
        // is.
        bool ok = !item.hasMode || ::fchmod(m_current.fd, item.mode) == 0;
        if (ok && item.hasModificationTime) {
            const timespec times[2] = {{0, UTIME_OMIT}, item.modificationTime};
            ok = ::futimens(m_current.fd, times) == 0;
        }
        // close() is where some file systems report a failed write.
        int error = ok ? 0 : errno;
        if (::close(m_current.fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        // Marked closed even when close failed, so the descriptor is never closed twice.
        m_current.fd = -1;
        if (!ok)
            return fail(QStringLiteral("cannot finish ") + item.path + QStringLiteral(": ") + errorText(error));
    }

    // Replaces a file or a link under the name, never what a link points to;
    // a folder under the name makes this fail.
    if (::renameat(m_parentFd, m_current.tempName.constData(), m_parentFd, m_current.name.constData()) != 0) {
        const int error = errno;
        // Systems report a folder under the target name with any of these codes, so all three name
        // the blocking entry.
        if (error == EISDIR || error == ENOTEMPTY || error == EEXIST)
            return fail(QStringLiteral("cannot replace ") + item.path + QStringLiteral(": ")
                        + folderInTheWay(m_parentFd, m_current.name, item.path));
        return fail(QStringLiteral("cannot replace ") + item.path + QStringLiteral(": ") + errorText(error));
    }
    // Nothing is left to remove once the entry has its real name.
    m_current.tempName.clear();
    return S_OK;
}

// The temporary entry lives in the parent folder, so it is unlinked only while that descriptor is
// open.
void DestinationWriter::discardCurrent()
{
    closeFd(m_current.fd);
    if (!m_current.tempName.isEmpty() && m_parentFd >= 0)
        ::unlinkat(m_parentFd, m_current.tempName.constData(), 0);
    m_current = Current();
}

// The first argument is not used; the result is recorded against the item number.
void DestinationWriter::reportFailure(std::uint32_t, std::uint32_t index, std::int32_t result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    fail(resultText(result) + QStringLiteral(" in item %1").arg(index));
}

bool DestinationWriter::finish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    discardCurrent();
    // Only the first item not extracted is named, and none when a failure is already known.
    for (std::size_t i = 0; i < m_items.size() && m_failure.isEmpty(); ++i) {
        if (!m_done[i] && m_items[i].kind != ArchiveItem::Kind::Skip)
            fail(QStringLiteral("item not extracted: ") + m_items[i].path);
    }
    return m_failure.isEmpty();
}

QString DestinationWriter::failure() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failure;
}

// Keeps only the first reason and always returns E_FAIL, so callers can return its result
// directly; every caller here holds m_mutex.
HRESULT DestinationWriter::fail(const QString& reason)
{
    if (m_failure.isEmpty())
        m_failure = reason;
    return E_FAIL;
}
