/*
 * Keeps the record of launcher files in an installation folder and applies it. readInstalledFiles
 * parses and filters the record, and InstalledFilesJob rewrites it with its list while deleting
 * the files an earlier record named that the list lacks. Each deletion and the old record are
 * first kept through the install journal, so rollback can put them back until commit discards the
 * kept copies and prunes the emptied folders. A rollback without a prior execute removes
 * everything the record names instead.
 */
#include "install/InstalledFilesJob.h"

#include "core/Log.h"
#include "core/Paths.h"
#include "core/SafePath.h"
#include "install/InstallJournal.h"
#include "install/InstallTarget.h"
#include "platform/SaveFile.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace install {
namespace {

// A record is a line per file; anything far larger is not one.
const qint64 kMaxRecordSize = 1024 * 1024;

// A file or a link, not a folder: what the record may name.
bool isFileEntry(const QString& path)
{
    const QFileInfo info(path);
    return info.isSymLink() || info.isFile();
}

} // namespace

QString installedFilesRecordName()
{
    return QStringLiteral("QMXLauncher.files");
}

QStringList readInstalledFiles(const QString& folder, const QString& record)
{
    // An empty record argument means the record inside folder; a record that is missing, cannot be
    // opened or exceeds 1 MiB gives an empty list.
    QFile file(record.isEmpty() ? joinPath(folder, installedFilesRecordName()) : record);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxRecordSize)
        return QStringList();
    QStringList names;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        QString path;
        // A line is dropped when it does not join safely onto folder, when foldersAreReal rejects
        // it, when its first segment is working data, or when it repeats an earlier line; the rest
        // keep record order.
        if (!safeJoinPath(folder, line, path) || !foldersAreReal(folder, line)
            || isWorkingDataName(line.section(QLatin1Char('/'), 0, 0)) || names.contains(line))
            continue;
        names << line;
    }
    return names;
}

void removeEmptiedFolders(const QString& folder, const QStringList& names)
{
    const QSet<QString> kept = launcherFolderNames();
    for (const QString& name : names) {
        QString path;
        if (!safeJoinPath(QString(), name, path))
            continue;
        // Walks up through the parent folders of each name: for "lib/a/x.so" it tries "lib/a",
        // then "lib". It stops at a folder from launcherFolderNames, or at the first rmdir that
        // fails, as it does for a folder that still holds anything.
        for (QString dir = path.section(QLatin1Char('/'), 0, -2); !dir.isEmpty() && !kept.contains(dir);
             dir = dir.section(QLatin1Char('/'), 0, -2)) {
            if (!QDir(folder).rmdir(dir))
                break;
        }
    }
}

InstalledFilesJob::InstalledFilesJob(const QStringList& names, const QString& title)
    : InstallJob(title), m_names(names)
{
}

QString InstalledFilesJob::folder() const
{
    return QDir::cleanPath(QDir::fromNativeSeparators(m_opts.m_path));
}

bool InstalledFilesJob::execute()
{
    // Drops what an earlier execute kept and puts back the files it removed, so this run starts
    // with empty lists.
    m_record.discard();
    putBackRemoved();
    m_executed = false;
    const QString dir = folder();
    // With old record "a, b, c" and list "a, d", b and c are removed and "a\nd\n" is written; if c
    // cannot be removed, "a\nd\nc\n" is written.
    QStringList recorded = m_names;
    for (const QString& name : readInstalledFiles(dir)) {
        if (m_names.contains(name))
            continue;
        const QString path = joinPath(dir, name);
        if (m_keepEarlier) {
            recorded << name;
            continue;
        }
        if (!isFileEntry(path))
            continue; // gone already
        // Kept until the commit, so the rollback can put it back. One that
        // cannot be removed stays on the record.
        std::unique_ptr<platform::KeptFile> kept(new platform::KeptFile);
        const bool removed = InstallJournal::keep(m_journal, path, *kept) && ::unlink(QFile::encodeName(path).constData()) == 0;
        Log::instance()->debug(QStringLiteral("InstalledFilesJob: removing ") + path + QStringLiteral("; result ")
                               + QString::number(int(removed)));
        if (!removed) {
            kept->discard();
            recorded << name;
            continue;
        }
        m_removed.push_back(std::move(kept));
        m_removedNames << name;
    }

    // When there is no old record, isKept stays false and rollback removes the new file instead of
    // restoring one.
    const QString record = joinPath(dir, installedFilesRecordName());
    if (!InstallJournal::keep(m_journal, record, m_record)) {
        m_failure = QStringLiteral("cannot keep ") + record;
        putBackRemoved();
        return false;
    }
    if (platform::saveWholeFile(record, (recorded.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8())
        != QFileDevice::NoError) {
        m_failure = QStringLiteral("cannot write ") + record + QStringLiteral(": ") + platform::systemErrorText();
        m_record.discard();
        putBackRemoved();
        return false;
    }
    m_executed = true;
    return true;
}

bool InstalledFilesJob::rollback()
{
    const QString dir = folder();
    const QString record = joinPath(dir, installedFilesRecordName());
    // After an execute, only that execute is undone: the old record comes back, or the new one
    // goes, and the removed files return.
    if (m_executed) {
        m_executed = false;
        const bool result = m_record.isKept() ? m_record.restore() : QFile::remove(record);
        putBackRemoved();
        return result;
    }
    // The uninstall: every file an installation got from any release.
    const QStringList names = readInstalledFiles(dir);
    for (const QString& name : names) {
        const QString path = joinPath(dir, name);
        if (!isFileEntry(path))
            continue;
        const bool removed = QFile::remove(path);
        Log::instance()->debug(QStringLiteral("InstalledFilesJob Rollback: ") + path + QStringLiteral("; result ")
                               + QString::number(int(removed)));
    }
    removeEmptiedFolders(dir, names);
    return QFile::remove(record);
}

// Discarding the kept copies makes the removals final; only then are their emptied folders pruned,
// since a rollback would still need them.
void InstalledFilesJob::commit()
{
    m_executed = false;
    m_record.discard();
    for (const auto& kept : m_removed)
        kept->discard();
    m_removed.clear();
    removeEmptiedFolders(folder(), m_removedNames);
    m_removedNames.clear();
}

void InstalledFilesJob::putBackRemoved()
{
    for (auto it = m_removed.rbegin(); it != m_removed.rend(); ++it)
        (*it)->restore();
    m_removed.clear();
    m_removedNames.clear();
}

} // namespace install
