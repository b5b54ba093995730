#include "install/RemoveUserDataJob.h"

#include "core/Log.h"
#include "core/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace install {

bool RemoveUserDataJob::rollback()
{
    // Looking for the folder makes none.
    const QString folder = QDir::cleanPath(specialFolderPath(SpecialFolder::ProductData, false));
    QDir dir(folder);
    // Plain files only: a subdirectory is not removed by QDir::remove, and
    // its line shows 0. The folder then stays, as it is not empty.
    for (const QString& entry : dir.entryList()) {
        if (entry == QLatin1String(".") || entry == QLatin1String(".."))
            continue;
        const bool result = dir.remove(entry);
        Log::instance()->debug(QStringLiteral("RemoveUserDataJob: ") + entry + QStringLiteral(" result ")
                               + QString::number(int(result)));
    }
    // The folder, and the maker's folder above it when that is left empty
    // (also when an uninstall that was cut off removed the folder already);
    // never the application data folder itself or what holds it (the
    // desktop's configuration folder, the home folder).
    const QString base = QDir::cleanPath(specialFolderPath(SpecialFolder::AppData, false)) + QLatin1Char('/');
    for (QString level = folder; level.startsWith(base); level = QFileInfo(level).absolutePath()) {
        if (!QDir().rmdir(level) && QFileInfo::exists(level))
            break;
    }
    return true;
}

InstallJobPtr makeRemoveUserDataJob(const QString& title)
{
    return std::make_shared<RemoveUserDataJob>(title);
}

} // namespace install
