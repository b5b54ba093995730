/*
 * Writes the product's single uninstall entry in the registry and undoes it. execute replaces the
 * key with values built from the product and the install path, saving the previous values through
 * the callback. rollback writes those back, or deletes an entry that this job created. With no
 * execute, as in the uninstall, it deletes the entry only when describes finds that the entry
 * names the folder being removed. commit forgets the saved values.
 */
#include "install/WriteUninstallRegistry.h"

#include "core/Log.h"
#include "core/Paths.h"
#include "install/InstallJournal.h"
#include "install/LauncherFiles.h"

#include <QDir>
#include <QFileInfo>

namespace install {
namespace {

platform::RegistryValue text(const char* name, const QString& data)
{
    platform::RegistryValue value;
    value.name = QString::fromLatin1(name);
    value.text = data;
    return value;
}

// A number value of 1, the form the NoModify and NoRepair flags take.
platform::RegistryValue flag(const char* name)
{
    platform::RegistryValue value;
    value.name = QString::fromLatin1(name);
    value.type = platform::RegistryValue::Number;
    value.number = 1;
    return value;
}

// Returns the first text value whose name matches case-insensitively; values of other types are
// skipped, and a missing name gives an empty string.
QString valueText(const QList<platform::RegistryValue>& entry, const char* name)
{
    for (const platform::RegistryValue& value : entry) {
        if (value.type == platform::RegistryValue::Text
            && QString::compare(value.name, QLatin1String(name), Qt::CaseInsensitive) == 0)
            return value.text;
    }
    return QString();
}

} // namespace

WriteUninstallRegistry::WriteUninstallRegistry(const ProductInfo& product, const QString& title)
    : InstallJob(title), m_product(product)
{
}

QString WriteUninstallRegistry::keyPath(const ProductInfo& product)
{
    // The capital I is as it always was; the store compares names without
    // regard to case, so this is the standard key.
    return QStringLiteral("Software\\MIcrosoft\\Windows\\CurrentVersion\\Uninstall\\") + product.appId;
}

bool WriteUninstallRegistry::describes(const QList<platform::RegistryValue>& entry, const QString& folder)
{
    // The folder comes from InstallLocation, or else from the folder of DisplayIcon:
    // "C:/Q/app.exe" gives "C:/Q". An empty or relative result never matches.
    QString named = QDir::fromNativeSeparators(valueText(entry, "InstallLocation"));
    if (named.isEmpty()) {
        const QString icon = QDir::fromNativeSeparators(valueText(entry, "DisplayIcon"));
        if (!icon.isEmpty())
            named = QFileInfo(icon).path();
    }
    // Either side may reach the folder through a link: the install records
    // the path as chosen, stage 2 of the uninstall runs with it resolved.
    return QDir::isAbsolutePath(named) && isSameResolvedPath(named, QDir::fromNativeSeparators(folder));
}

bool WriteUninstallRegistry::execute()
{
    const QString key = keyPath(m_product);
    // State is reset before writing, so after a failed execute, rollback takes the no-execute
    // path.
    m_executed = false;
    m_hadEntry = false;
    m_previous.clear();
    m_failure.clear();

    const QString location = QDir::toNativeSeparators(m_opts.m_path);
    const QString executable = QDir::toNativeSeparators(joinPath(location, launcherExeName()));
    const QList<platform::RegistryValue> values = {
        text("DisplayIcon", executable),
        text("DisplayName", m_product.title),
        text("DisplayVersion", m_product.version.toString()),
        text("InstallLocation", location),
        flag("NoModify"),
        flag("NoRepair"),
        // Not quoted, also when the path has spaces.
        text("UninstallString", executable + QStringLiteral(" --uninstall")),
        text("URLInfoAbout", m_product.webSite),
        text("Publisher", m_product.company),
    };
    bool hadEntry = false;
    QList<platform::RegistryValue> previous;
    // The callback sees whether the key existed and what it held before replacement; with a
    // journal it records them there too, and its result goes back to replaceRegistryKey.
    const long result = platform::replaceRegistryKey(
        key, values, [&](bool existed, const QList<platform::RegistryValue>& found) {
            hadEntry = existed;
            previous = found;
            return !m_journal || m_journal->recordEntry(key, existed, found);
        });
    if (result != platform::RegistrySuccess) {
        Log::instance()->debug(QStringLiteral("WriteUninstallRegistry: ") + key + QStringLiteral("; result ")
                               + QString::number(result));
        m_failure = QStringLiteral("cannot write the uninstall entry: result ") + QString::number(result);
        return false;
    }
    // Saved only once the write succeeded, for rollback.
    m_executed = true;
    m_hadEntry = hadEntry;
    m_previous = previous;
    return true;
}

bool WriteUninstallRegistry::rollback()
{
    const QString key = keyPath(m_product);
    // Stays RegistryNotFound when nothing is written or deleted, so that case returns false.
    long result = platform::RegistryNotFound;
    if (m_executed && m_hadEntry) {
        result = platform::writeRegistryKey(key, m_previous);
        if (result != platform::RegistrySuccess)
            Log::instance()->debug(QStringLiteral("WriteUninstallRegistry Rollback: ") + key
                                   + QStringLiteral("; result ") + QString::number(result));
    } else {
        // The product has one entry; the uninstall of another folder than
        // the one it describes leaves it to that installation.
        QList<platform::RegistryValue> entry;
        // An entry this execute created is deleted outright; otherwise it is read and deleted only
        // when it names m_opts.m_path, so an uninstall of /b leaves an entry naming /a.
        if (m_executed
            || (platform::readRegistryKey(key, &entry) == platform::RegistrySuccess && describes(entry, m_opts.m_path)))
            result = platform::deleteRegistryKey(key);
    }
    // Cleared whatever the result, so a second rollback takes the no-execute path.
    m_executed = false;
    m_hadEntry = false;
    m_previous.clear();
    return result == platform::RegistrySuccess;
}

void WriteUninstallRegistry::commit()
{
    // After commit, a rollback no longer restores or deletes what this execute did; it acts as in
    // an uninstall.
    m_executed = false;
    m_hadEntry = false;
    m_previous.clear();
}

InstallJobPtr makeUninstallRegistryJob(const ProductInfo& product, const QString& title)
{
    return std::make_shared<WriteUninstallRegistry>(product, title);
}

} // namespace install
