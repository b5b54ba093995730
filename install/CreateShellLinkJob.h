#pragma once

#include "install/InstallJob.h"
#include "platform/KeptFile.h"

namespace install {

// One shortcut to the installed launcher, in a folder that execute makes
// when it is missing. Its rollback puts back a shortcut of the same name
// that it replaced (another installation's), or deletes the new one. The
// rollback of a job that did not execute (the uninstall) deletes the
// shortcut only when it starts this installation's launcher.
class CreateShellLinkJob : public InstallJob
{
public:
    CreateShellLinkJob(const QString& target, const QString& linkPath, const QString& title);

    bool execute() override;
    bool rollback() override;
    void commit() override;

    const QString& target() const { return m_target; }
    const QString& linkPath() const { return m_linkPath; }

    // Whether the shortcut at linkPath starts target, the two compared with
    // their links resolved.
    static bool starts(const QString& linkPath, const QString& target);

private:
    bool startsTarget() const;

    QString m_target;
    QString m_linkPath;
    bool m_executed = false;
    platform::KeptFile m_replaced;
};

InstallJobPtr makeShellLinkJob(const QString& target, const QString& linkPath, const QString& title);

} // namespace install
