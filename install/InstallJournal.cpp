#include "install/InstallJournal.h"

#include "core/Log.h"
#include "core/Paths.h"
#include "core/ProductInfo.h"
#include "install/CreateShellLinkJob.h"
#include "install/InstallTarget.h"
#include "install/InstalledFilesJob.h"
#include "install/LauncherFiles.h"
#include "install/WriteUninstallRegistry.h"
#include "platform/FileLock.h"
#include "platform/KeptFile.h"
#include "platform/SaveFile.h"
#include "platform/ShellLink.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace install {
namespace {

// How long an install waits for another one into the same folder.
const int kJournalWaitMs = 5000;

QString folderOf(const QString& folder)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

QString journalPath(const QString& folder)
{
    return joinPath(folder, InstallJournal::fileName());
}

// Whether the open file is still the one under its name: another process
// that finished the journal may have removed it after it was opened.
bool namesOpenFile(int fd, const QString& path)
{
    struct stat open = {};
    struct stat named = {};
    return ::fstat(fd, &open) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0
        && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

QByteArray readAll(int fd)
{
    QByteArray bytes;
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return bytes;
        bytes.append(buffer, int(got));
    }
}

bool syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

QJsonArray toJson(const QList<platform::RegistryValue>& values)
{
    QJsonArray array;
    for (const platform::RegistryValue& value : values) {
        QJsonObject object{{QStringLiteral("name"), value.name}};
        if (value.type == platform::RegistryValue::Number)
            object.insert(QStringLiteral("number"), double(value.number));
        else
            object.insert(QStringLiteral("text"), value.text);
        array.append(object);
    }
    return array;
}

QList<platform::RegistryValue> fromJson(const QJsonArray& array)
{
    QList<platform::RegistryValue> values;
    for (const QJsonValue& item : array) {
        const QJsonObject object = item.toObject();
        platform::RegistryValue value;
        value.name = object.value(QStringLiteral("name")).toString();
        if (object.contains(QStringLiteral("number"))) {
            value.type = platform::RegistryValue::Number;
            value.number = quint32(object.value(QStringLiteral("number")).toDouble());
        } else {
            value.text = object.value(QStringLiteral("text")).toString();
        }
        values.append(value);
    }
    return values;
}

// The journal as read back: its tag, the folder and the launcher files it
// was written for (journals of earlier releases name neither), the changes
// in the order they were made, and whether the list had run. A line cut off
// by the crash is the last one, and nothing was done after it was begun.
struct Journal
{
    QString tag;
    QString folder;
    QStringList files;
    QList<QJsonObject> changes;
    bool committed = false;
};

Journal parse(const QByteArray& bytes)
{
    Journal journal;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i) { // the piece after the last line feed is no line
        const QJsonDocument document = QJsonDocument::fromJson(lines[i]);
        if (!document.isObject())
            break;
        const QJsonObject record = document.object();
        if (i == 0) {
            journal.tag = record.value(QStringLiteral("tag")).toString();
            if (!platform::isKeepTag(journal.tag))
                return Journal();
            journal.folder = record.value(QStringLiteral("folder")).toString();
            for (const QJsonValue& file : record.value(QStringLiteral("files")).toArray())
                journal.files << file.toString();
        } else if (record.value(QStringLiteral("commit")).toBool()) {
            journal.committed = true;
        } else {
            journal.changes.append(record);
        }
    }
    return journal;
}

// The files in folder (resolved) that an install there makes or replaces:
// the launcher files, the record of installed files, and the files of
// earlier releases that the record names, now or as the install kept it.
QSet<QString> launcherOwnFiles(const QString& folder, const Journal& journal)
{
    const QString record = joinPath(folder, installedFilesRecordName());
    QSet<QString> own = {installedFilesRecordName()};
    for (const QString& name : launcherFileNames() + journal.files + readInstalledFiles(folder)
             + readInstalledFiles(folder, platform::keptFilePath(record, journal.tag))) {
        if (!isWorkingDataName(name.section(QLatin1Char('/'), 0, 0)))
            own.insert(name);
    }
    return own;
}

// What a line of the journal may change. A journal can be a copy, a
// leftover or anyone's, so a path in it counts only as one of the launcher's
// own files in folder (resolved), reached without a link, or as a shortcut in
// one of the shortcut folders; at is then the path to act on.
enum class Change { Refused, File, Shortcut };

Change classify(const QString& folder, const QSet<QString>& own, const QString& path, QString* at)
{
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return Change::Refused;
    const QFileInfo info(path);
    // Through a link ("Game" on another disk) the path may lead out of the
    // folder, or to another of its files.
    const QString resolved = joinPath(resolvedPath(info.path()), info.fileName());
    const QString inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (resolved.startsWith(inside) && own.contains(resolved.mid(inside.size()))) {
        *at = resolved;
        return Change::File;
    }
    if (!info.fileName().endsWith(platform::shellLinkSuffix()))
        return Change::Refused;
    for (const SpecialFolder kind : {SpecialFolder::StartMenu, SpecialFolder::QuickLaunch, SpecialFolder::Desktop}) {
        if (isSameResolvedPath(info.path(), specialFolderPath(kind, false))) {
            *at = path;
            return Change::Shortcut;
        }
    }
    return Change::Refused;
}

void logIgnored(const QString& what)
{
    Log::instance()->critical(QStringLiteral("Install journal: ignored a change that is not this installation's: ")
                              + what);
}

// Undoes the changes, newest first, or lets go of what they kept: only
// those of the launcher's own files in folder, of the shortcuts and the
// uninstall entry as long as they start or describe this installation.
void recover(const QString& folder, const Journal& journal)
{
    if (journal.changes.isEmpty())
        return;
    const QString resolved = resolvedPath(folder);
    // A copy of the folder, or one moved: the journal's files and shortcuts
    // are those of the installation it was written for.
    if (!journal.folder.isEmpty() && !isSameResolvedPath(journal.folder, resolved)) {
        Log::instance()->critical(QStringLiteral("Install journal: ignored a journal written for another folder: ")
                                  + journal.folder + QStringLiteral(" in ") + folder);
        return;
    }
    const QSet<QString> own = launcherOwnFiles(resolved, journal);
    const QString launcher = joinPath(resolved, launcherExeName());
    bool whole = true;
    QStringList gone;
    const int count = journal.changes.size();
    for (int k = 0; k < count; ++k) {
        const QJsonObject& change = journal.changes.at(journal.committed ? k : count - 1 - k);
        const bool existed = change.value(QStringLiteral("existed")).toBool();
        if (change.contains(QStringLiteral("entry"))) {
            const QString key = change.value(QStringLiteral("entry")).toString();
            if (key != WriteUninstallRegistry::keyPath(g_launcherProduct)) {
                logIgnored(key);
                continue;
            }
            if (journal.committed)
                continue;
            // Only while it still describes this folder: a later install
            // elsewhere may have written its own since.
            QList<platform::RegistryValue> current;
            if (platform::readRegistryKey(key, &current) != platform::RegistrySuccess)
                continue;
            if (!WriteUninstallRegistry::describes(current, resolved)) {
                logIgnored(key);
                continue;
            }
            const QList<platform::RegistryValue> previous =
                fromJson(change.value(QStringLiteral("previous")).toArray());
            const long result =
                existed ? platform::writeRegistryKey(key, previous) : platform::deleteRegistryKey(key);
            whole = whole && result == platform::RegistrySuccess;
            continue;
        }
        const QString named = change.value(QStringLiteral("file")).toString();
        QString path;
        const Change kind = classify(resolved, own, named, &path);
        if (kind == Change::Refused) {
            logIgnored(named);
            continue;
        }
        if (kind == Change::Shortcut && !CreateShellLinkJob::starts(path, launcher)) {
            // The same name may now start another installation, which an
            // install since has made; one that is gone needs nothing.
            const QFileInfo info(path);
            if (info.exists() || info.isSymLink())
                logIgnored(named);
            continue;
        }
        if (journal.committed) {
            platform::removeKeptFile(path, journal.tag);
            const QFileInfo info(path);
            if (kind == Change::File && !info.exists() && !info.isSymLink())
                gone << QDir(resolved).relativeFilePath(path);
        } else if (existed) {
            if (!platform::restoreKeptFile(path, journal.tag)) {
                Log::instance()->critical(QStringLiteral("Install journal: cannot put back ") + path + QStringLiteral(": ")
                                          + platform::systemErrorText());
                whole = false;
            }
        } else {
            const QFileInfo info(path);
            if ((info.isFile() || info.isSymLink()) && !QFile::remove(path))
                whole = false;
        }
        // What a copy that was cut off left beside it.
        platform::removeWriteLeftovers(path);
    }
    if (journal.committed)
        removeEmptiedFolders(resolved, gone);
    Log::instance()->info((journal.committed ? QStringLiteral("Install journal: finished an install that was cut off: ")
                                             : QStringLiteral("Install journal: rolled back an install that was cut off: "))
                          + folder + (whole ? QString() : QStringLiteral(" (not all of it)")));
}

} // namespace

InstallJournal::InstallJournal(const QString& folder)
    : m_folder(folderOf(folder)), m_path(journalPath(m_folder))
{
}

InstallJournal::~InstallJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString InstallJournal::fileName()
{
    return QStringLiteral(".QMXLauncher.install");
}

bool InstallJournal::begin()
{
    if (!makePath(m_folder))
        return false;
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < 10 && m_fd < 0; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            Log::instance()->critical(QStringLiteral("Install journal failed: ") + m_path + QStringLiteral(": ") + platform::systemErrorText());
            return false;
        }
        if (!platform::lockExclusively(fd, kJournalWaitMs)) {
            Log::instance()->critical(QStringLiteral("Install journal failed: ") + m_path
                                      + QStringLiteral(": another install into the folder is running"));
            ::close(fd);
            return false;
        }
        if (namesOpenFile(fd, m_path))
            m_fd = fd;
        else
            ::close(fd);
    }
    if (m_fd < 0)
        return false;

    recover(m_folder, parse(readAll(m_fd)));
    m_tag = platform::newKeepTag();
    // What the journal is about, so that a copy of it elsewhere is known as
    // another folder's, and a launcher of another release knows the files.
    const QJsonObject about{{QStringLiteral("tag"), m_tag},
                            {QStringLiteral("folder"), resolvedPath(m_folder)},
                            {QStringLiteral("files"), QJsonArray::fromStringList(launcherFileNames())}};
    const QByteArray header = QJsonDocument(about).toJson(QJsonDocument::Compact);
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0
        || ::write(m_fd, header.constData(), size_t(header.size())) != header.size() || ::write(m_fd, "\n", 1) != 1
        || ::fsync(m_fd) != 0 || !syncFolder(m_folder)) {
        Log::instance()->critical(QStringLiteral("Install journal failed: ") + m_path + QStringLiteral(": ") + platform::systemErrorText());
        end();
        return false;
    }
    return true;
}

bool InstallJournal::append(const QJsonObject& record)
{
    if (m_fd < 0)
        return false;
    const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    // Flushed before the change it announces is made. A failure is the
    // failure of that change (errno says why), which its job reports.
    if (::lseek(m_fd, 0, SEEK_END) < 0)
        return false;
    const ssize_t written = ::write(m_fd, line.constData(), size_t(line.size()));
    if (written != line.size()) {
        if (written >= 0)
            errno = ENOSPC;
        return false;
    }
    return ::fdatasync(m_fd) == 0;
}

bool InstallJournal::keep(InstallJournal* journal, const QString& path, platform::KeptFile& kept)
{
    if (!journal)
        return kept.keep(path);
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(absolute);
    const bool existed = info.exists() || info.isSymLink();
    return journal->append(QJsonObject{{QStringLiteral("file"), absolute}, {QStringLiteral("existed"), existed}})
        && kept.keep(absolute, journal->m_tag);
}

bool InstallJournal::recordEntry(const QString& key, bool existed, const QList<platform::RegistryValue>& previous)
{
    return append(QJsonObject{{QStringLiteral("entry"), key},
                              {QStringLiteral("existed"), existed},
                              {QStringLiteral("previous"), toJson(previous)}});
}

bool InstallJournal::commit()
{
    return append(QJsonObject{{QStringLiteral("commit"), true}});
}

void InstallJournal::end()
{
    if (m_fd < 0)
        return;
    if (namesOpenFile(m_fd, m_path))
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

void finishInterruptedInstall(const QString& folder)
{
    const QString cleaned = folderOf(folder);
    const QString path = journalPath(cleaned);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    // A journal that a live install holds is that install's.
    if (platform::tryLockExclusively(fd) && namesOpenFile(fd, path)) {
        recover(cleaned, parse(readAll(fd)));
        ::unlink(QFile::encodeName(path).constData());
    }
    ::close(fd);
}

} // namespace install
