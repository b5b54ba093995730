/*
 * Names every location the launcher uses, always with "/" separators: the application directory
 * (or the one tests set), files and work folders below it, and per-user shell folders that fall
 * back to paths under the home folder. Most paths are built through joinPath and
 * withTrailingSlash, and makePath creates folders on demand and logs what it cannot make.
 * newTempFilePath and isTempFilePath share one naming scheme: "qm_" plus lower-case hexadecimal in
 * the local Temp folder.
 */
#include "core/Paths.h"

#include "core/Log.h"
#include "core/ProductInfo.h"
#include "core/Random.h"
#include "platform/ShellFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString g_testAppDir;

QString withTrailingSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// The shell's answer already ends in "/" (shellFolderPath adds it); each fallback suffix passed in
// ends in one too.
QString shellOrFallback(int folder, const QString& homeRelative)
{
    QString path;
    if (shellFolderPath(folder, path))
        return path;
    return QDir::homePath() + homeRelative;
}

QString appDirChild(const QString& name)
{
    return joinPath(appDirPath(), name);
}

} // namespace

QString absoluteFilePath(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

QString resolvedPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(absoluteFilePath(path)));
    QString head = cleaned;
    QString rest;
    // Walks up one component at a time until an existing entry canonicalises, carrying the removed
    // components in rest: for "/l/gone/x", where only "/l" exists and is a link to "/d", rest
    // grows to "gone/x" and the result is "/d/gone/x".
    for (;;) {
        const QString canonical = QFileInfo(head).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : joinPath(canonical, rest);
        const int slash = head.lastIndexOf(QLatin1Char('/'));
        // Not even the root resolved: the cleaned path is all there is.
        if (slash < 0 || head == QLatin1String("/"))
            return cleaned;
        rest = joinPath(head.mid(slash + 1), rest);
        head = slash == 0 ? QStringLiteral("/") : head.left(slash);
    }
}

bool isSameResolvedPath(const QString& a, const QString& b)
{
    const QString resolved = resolvedPath(a);
    // An empty result (empty input) never matches, even against another empty path.
    return !resolved.isEmpty() && resolved == resolvedPath(b);
}

QString appDirPath()
{
    if (!g_testAppDir.isEmpty())
        return absoluteFilePath(g_testAppDir);
    return absoluteFilePath(QCoreApplication::applicationDirPath());
}

QString appFilePath()
{
    return absoluteFilePath(QCoreApplication::applicationFilePath());
}

QString dirPathWithSlash(const QString& path)
{
    return withTrailingSlash(QDir::fromNativeSeparators(absoluteFilePath(path)));
}

bool shellFolderPath(int folder, QString& out)
{
    QString path;
    if (!platform::shellFolder(folder, &path))
        return false;
    out = withTrailingSlash(QDir::fromNativeSeparators(path));
    return true;
}

QString specialPath(SpecialFolder kind)
{
    switch (kind) {
    case SpecialFolder::AppData:
        return shellOrFallback(platform::FolderAppData, QStringLiteral("/Application Data/"));
    case SpecialFolder::LocalAppData:
        return shellOrFallback(platform::FolderLocalAppData, QStringLiteral("/Local Settings/Application Data/"));
    case SpecialFolder::ProductData:
        // AppData ends in "/", so the names append directly; the result has no trailing "/" until
        // specialFolderPath adds it.
        return specialPath(SpecialFolder::AppData) + g_launcherProduct.companyDirName() + QLatin1Char('/')
            + g_launcherProduct.productDirName();
    case SpecialFolder::StartMenu:
        return shellOrFallback(platform::FolderStartMenu, QStringLiteral("/Start Menu/"));
    case SpecialFolder::QuickLaunch:
        return specialPath(SpecialFolder::AppData) + QStringLiteral("Microsoft/Internet Explorer/Quick Launch/");
    case SpecialFolder::Desktop:
        return shellOrFallback(platform::FolderDesktopDirectory, QStringLiteral("/Desktop/"));
    case SpecialFolder::AppDir:
        return appDirPath();
    }
    return QString();
}

QString specialFolderPath(SpecialFolder kind, bool create)
{
    QString path = specialPath(kind);
    if (path.isEmpty())
        return path;
    path = withTrailingSlash(QDir::fromNativeSeparators(path));
    if (create)
        makePath(path);
    return path;
}

bool makePath(const QString& dir)
{
    // An existing folder succeeds without calling mkpath; mkpath is given the absolute form, and
    // the log shows the path as given.
    if (QDir(dir).exists())
        return true;
    if (QDir().mkpath(absoluteFilePath(dir)))
        return true;
    Log::instance()->critical(QStringLiteral("makepath FAIL: ") + dir);
    return false;
}

QString joinPath(const QString& a, const QString& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    QString head = withTrailingSlash(QDir::fromNativeSeparators(a));
    QString tail = QDir::fromNativeSeparators(b);
    if (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    return head + tail;
}

QString appDirFilePath(const QString& name)
{
    return specialFolderPath(SpecialFolder::AppDir, true) + name;
}

QString launcherConfigPath()
{
    return appDirFilePath(QStringLiteral("QMXLauncher.conf"));
}

QString logFilePath()
{
    return appDirFilePath(QStringLiteral("log.txt"));
}

QString sessionConfigPath()
{
    return appDirFilePath(QStringLiteral("Session.conf"));
}

QString gameDirPath()
{
    // The path is returned even when making it failed; makePath has logged that.
    const QString path = appDirChild(QStringLiteral("Game"));
    makePath(path);
    return path;
}

QString ensureUpdateDirPath()
{
    return updateDirPath(true);
}

QString updateDirPath(bool create)
{
    const QString path = appDirChild(QStringLiteral("Update"));
    if (create)
        makePath(path);
    return path;
}

QString updateTempRootPath(bool create)
{
    const QString path = appDirChild(QStringLiteral("UpdateTemp"));
    if (create)
        makePath(path);
    return path;
}

QString updateTempDirPath(const QString& sub)
{
    // makePath creates the UpdateTemp root along with sub; sub is joined as given, without a check
    // here.
    const QString path = joinPath(updateTempRootPath(false), sub);
    makePath(path);
    return path;
}

namespace {

const QString kTempPrefix = QStringLiteral("qm_");

} // namespace

QString tempFolderPath(bool create)
{
    return specialFolderPath(SpecialFolder::LocalAppData, create) + QStringLiteral("Temp/");
}

QString newTempFilePath()
{
    const QString base = tempFolderPath(true);
    QString candidate;
    do {
        // Redrawn until no entry exists under the name; QString::number with base 16 gives
        // lower-case digits, as isTempFilePath expects.
        candidate = base + kTempPrefix + QString::number(randomNumber(), 16);
    } while (QFileInfo::exists(candidate));
    return candidate;
}

bool isTempFilePath(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // The parent folder must equal the Temp folder after cleaning, which drops its trailing "/";
    // "qm_" alone is refused.
    if (!name.startsWith(kTempPrefix) || name.size() == kTempPrefix.size()
        || QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(tempFolderPath(false)))
        return false;
    // Only lower-case hexadecimal may follow the prefix: "qm_1f" passes, while "qm_1F" and "qm_x"
    // do not.
    for (const QChar c : name.midRef(kTempPrefix.size())) {
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')))
            return false;
    }
    return true;
}

void setAppDirPathForTests(const QString& path)
{
    g_testAppDir = path;
}
