/*
 * Reads, writes and removes the launcher hand-over mark, a JSON update note holding the promised
 * version, the content id and the SHA-1 of the launcher that content brings. runUpdate calls
 * dropIfReached before each full update, and updateLauncher consults handedOver before writing a
 * fresh mark ahead of the hand-over.
 */
#include "update/LauncherHandOverMark.h"

#include "core/Log.h"
#include "core/Paths.h"
#include "core/ProductInfo.h"
#include "platform/Sha1.h"
#include "update/UpdateInfo.h"
#include "update/UpdateNote.h"

#include <QFile>

namespace {

const QString kName = QStringLiteral(".launcher-handover");
const QString kPromisedKey = QStringLiteral("promised");
const QString kContentKey = QStringLiteral("content");
const QString kLauncherKey = QStringLiteral("launcher");

} // namespace

QString LauncherHandOverMark::path()
{
    return updateNotePath(kName);
}

QString LauncherHandOverMark::executablePath()
{
    return joinPath(appDirPath(), g_launcherProduct.exeName);
}

QString LauncherHandOverMark::executableDigest(const QString& executable)
{
    QFile file(executable);
    platform::Sha1 hash;
    // When the installed executable cannot be read, the empty digest never equals a stored
    // non-empty one, so handedOver answers false and the hand-over is tried.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

bool LauncherHandOverMark::read(LauncherHandOverMark& out)
{
    QJsonObject object;
    // Any state other than Missing goes on; absent keys read as empty strings.
    if (readUpdateNote(kName, object) == UpdateNoteState::Missing)
        return false;
    out.promised = Version::fromString(object.value(kPromisedKey).toString());
    out.content = object.value(kContentKey).toString();
    out.launcher = object.value(kLauncherKey).toString();
    return true;
}

bool LauncherHandOverMark::write() const
{
    return writeUpdateNote(
        kName, {{kPromisedKey, promised.toString()}, {kContentKey, content}, {kLauncherKey, launcher}},
        QStringLiteral("launcher hand-over mark"));
}

void LauncherHandOverMark::dropIfReached(const Version& running)
{
    LauncherHandOverMark mark;
    // With promised 2.1, a running 2.0 keeps the mark, while 2.1 or 2.2 removes it.
    if (!read(mark) || running < mark.promised)
        return;
    // A failed removal is only logged; the next job's runUpdate tries again.
    if (!QFile::remove(path())) {
        Log::instance()->critical(QStringLiteral("failed to remove the launcher hand-over mark: ") + path());
        return;
    }
    Log::instance()->debug(QStringLiteral("launcher hand-over mark removed, promised: ") + mark.promised.toString()
                           + QStringLiteral(" running: ") + running.toString());
}

bool LauncherHandOverMark::handedOver(const UpdateContent& content, const QString& installedExecutable) const
{
    // An empty digest names no launcher: nothing can be told from it.
    return promised == content.versionTo() && !this->content.isEmpty() && this->content == content.id()
           && !launcher.isEmpty() && launcher == executableDigest(installedExecutable);
}
