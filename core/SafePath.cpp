/*
 * Turns relative paths from input into paths below a base folder by a purely lexical check, and
 * checks on disk that the folders on the way are not links; foldersAreReal is simply
 * linkOnTheWay's empty answer.
 */
#include "core/SafePath.h"

#include "core/Paths.h"

#include <QFileInfo>
#include <QStringList>

bool safeJoinPath(const QString& baseDir, const QString& relativePath, QString& joined)
{
    // Refused before splitting, since splitting would turn a leading "/" into an empty component
    // that is then dropped.
    if (relativePath.startsWith(QLatin1Char('/')) || relativePath.contains(QChar(0)))
        return false;

    QStringList kept;
    for (const QString& part : relativePath.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        // Refused outright rather than resolved: whether "a/.." stays inside
        // depends on what "a" is on disk (a link), which a lexical check
        // cannot know.
        if (part == QLatin1String(".."))
            return false;
        kept.append(part);
    }
    if (kept.isEmpty())
        return false;

    joined = joinPath(baseDir, kept.join(QLatin1Char('/')));
    return true;
}

bool isPlainFileName(const QString& name)
{
    QString joined;
    return !name.contains(QLatin1Char('/')) && safeJoinPath(QString(), name, joined);
}

bool foldersAreReal(const QString& baseDir, const QString& relativePath)
{
    return linkOnTheWay(baseDir, relativePath).isEmpty();
}

QString linkOnTheWay(const QString& baseDir, const QString& relativePath)
{
    // Only the folders are walked: "." parts and the last component go, so "data/./a.bin" checks
    // "data" alone.
    QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    if (!parts.isEmpty())
        parts.removeLast();

    QString walked;
    for (const QString& part : qAsConst(parts)) {
        walked = walked.isEmpty() ? part : walked + QLatin1Char('/') + part;
        const QFileInfo info(joinPath(baseDir, walked));
        if (info.isSymLink())
            return walked;
        // A missing folder ends the walk: nothing below it exists to be a link.
        if (!info.exists())
            return QString();
    }
    return QString();
}

QSet<QString> foldersOnTheWay(const QString& relativePath)
{
    QSet<QString> folders;
    // A path starting with "/" yields no folders, since the loop stops at a slash at index 0.
    for (int slash = relativePath.indexOf(QLatin1Char('/')); slash > 0;
         slash = relativePath.indexOf(QLatin1Char('/'), slash + 1))
        folders.insert(relativePath.left(slash));
    return folders;
}
