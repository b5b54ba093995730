// Installs and uninstalls cut short, and installs at once, each a process
// of its own (install_probe) with the test's home, XDG folders and a TMPDIR
// of its own; some on a file system that behaves as FAT or NFS do.

#include "core/Paths.h"
#include "install/InstallJournal.h"
#include "install/InstallWorker.h"
#include "install/InstalledFilesJob.h"
#include "install/LauncherFiles.h"
#include "install/WriteUninstallRegistry.h"
#include "platform/FileLock.h"
#include "platform/KeptFile.h"
#include "platform/ShellLink.h"
#include "tests/install/InstallFixture.h"
#include "tests/support/PrivateMount.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Hidden entries below a folder: what installs and writes keep aside.
QStringList hiddenEntries(const QString& root)
{
    QStringList hidden;
    const QMap<QString, QString> tree = testsupport::describeTree(root);
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        if (it.key().section('/', -1).startsWith('.'))
            hidden << it.key();
    }
    return hidden;
}

class InterruptedInstallTest : public InstallFixture
{
protected:
    // Every launcher file of the source folder as of a version.
    void publish(const QByteArray& version) const
    {
        for (const QString& name : install::launcherFileNames()) {
            QFile::remove(source() + "/" + name);
            testsupport::writeFile(source() + "/" + name, version + " of " + name.toUtf8() + "\n");
        }
    }

    // An install probe; shim names the file system it sees, empty for this
    // one; kill the step it is killed at (KILL_AT_STEP, KILL_STEPS_ON), none
    // when empty.
    void startProbe(QProcess& probe, const QStringList& arguments, const QString& shim,
                    const QMap<QString, QString>& kill = {}) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString tmp = testsupport::rootDir() + "/tmp";
        QDir().mkpath(tmp);
        environment.insert("TMPDIR", tmp);
        if (!shim.isEmpty() || !kill.isEmpty()) {
            environment.insert("FILE_SYSTEM_SHIM", shim);
            for (auto it = kill.begin(); it != kill.end(); ++it)
                environment.insert(it.key(), it.value());
            environment.insert("LD_PRELOAD", LAUNCHER_FILE_SYSTEM_SHIM);
            // A sanitizer build's runtime would want to be loaded first.
            environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        }
        probe.setProcessEnvironment(environment);
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(LAUNCHER_INSTALL_PROBE, QStringList{testsupport::rootDir() + "/probe-log.txt"} + arguments);
        ASSERT_TRUE(probe.waitForStarted(10000));
    }

    // The probe's exit code, or -1 when it was killed.
    int runProbe(const QStringList& arguments, const QString& shim = QString(),
                 const QMap<QString, QString>& kill = {}) const
    {
        QProcess probe;
        startProbe(probe, arguments, shim, kill);
        if (!probe.waitForFinished(60000)) {
            probe.kill();
            probe.waitForFinished(5000);
            return -1;
        }
        return probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    }

    int install(const QString& into, const QString& shim = QString()) const
    {
        return runProbe({"install", source(), into}, shim);
    }
};

// A re-install over an installation is killed between keeping the old files
// and committing: a launcher file of the source is a pipe that gives a few
// bytes and then nothing, so the copy stops there, half of it written. The
// next install into the folder, or the next start of the launcher there,
// puts the old installation back whole, with nothing hidden left, also
// when that install then fails itself; an install that succeeds leaves the
// new one whole. On a file system without hard links the old files are
// kept as copies; with locks as NFS takes them every lock is taken on a
// descriptor opened for writing. Installed below a folder that is a link,
// the launcher started there sees its folder resolved, unlike the journal.
TEST_F(InterruptedInstallTest, ACutOffReinstallIsRolledBackFirst)
{
    const QStringList names = install::launcherFileNames();
    const int blocked = names.size() / 2;
    const QString blockedName = names.at(blocked);
    publish("v2");
    const QString reference = testsupport::rootDir() + "/Reference";
    ASSERT_EQ(install(reference), 0);
    const QMap<QString, QString> newTree = testsupport::describeTree(reference);

    const struct {
        const char* what;
        const char* shim;
        bool thenStart; // the launcher starts there, instead of an install that fails
        bool linked = false; // installed below a link to another folder
    } cases[] = {
        {"a local disk, then an install that fails", "", false},
        {"a local disk, then a start of the launcher there", "", true},
        {"no hard links, then an install that fails", "no-hard-links", false},
        {"no hard links, then a start of the launcher there", "no-hard-links", true},
        {"locks as NFS takes them, then an install that fails", "nfs-locks", false},
        {"below a linked folder, then a start of the launcher there", "", true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString into = testsupport::rootDir() + QString("/Games %1/QMX_EN").arg(++n);
        if (c.linked) {
            const QString disk = testsupport::rootDir() + QString("/Disk %1").arg(n);
            ASSERT_TRUE(QDir().mkpath(disk));
            ASSERT_TRUE(QFile::link(disk, QFileInfo(into).path()));
        }
        publish("v1");
        ASSERT_EQ(install(into, c.shim), 0);
        const QMap<QString, QString> oldTree = testsupport::describeTree(into);
        const QMap<QString, QString> oldHome = testsupport::describeTree(testsupport::homeDir());

        publish("v2");
        const QString pipe = source() + "/" + blockedName;
        QFile::remove(pipe);
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        QProcess cutOff;
        startProbe(cutOff, {"install", source(), into}, c.shim);
        int feed = -1;
        QElapsedTimer timer;
        timer.start();
        while ((feed = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0
               && timer.elapsed() < 20000 && cutOff.state() == QProcess::Running)
            QThread::msleep(5);
        ASSERT_GE(feed, 0) << "the install did not reach the pipe";
        ASSERT_EQ(::write(feed, "partial", 7), 7);
        const QString blockedDir = QFileInfo(into + "/" + blockedName).absolutePath();
        const auto halfWritten = [&] {
            for (const QString& entry : QDir(blockedDir).entryList(QDir::Files | QDir::Hidden)) {
                if (entry.startsWith("." + QFileInfo(blockedName).fileName() + ".tmp-")
                    && QFileInfo(blockedDir + "/" + entry).size() == 7)
                    return true;
            }
            return false;
        };
        while (!halfWritten() && timer.elapsed() < 20000)
            QThread::msleep(5);
        cutOff.kill();
        ASSERT_TRUE(cutOff.waitForFinished(10000));
        ::close(feed);
        ASSERT_TRUE(halfWritten());
        // Cut off in the middle: new files before the pipe, old ones after,
        // and the old one still under the name of the file being copied.
        ASSERT_EQ(testsupport::readFile(into + "/" + names.first()), "v2 of " + names.first().toUtf8() + "\n");
        ASSERT_EQ(testsupport::readFile(into + "/" + names.last()), "v1 of " + names.last().toUtf8() + "\n");
        EXPECT_EQ(testsupport::readFile(into + "/" + blockedName), "v1 of " + blockedName.toUtf8() + "\n");
        publish("v2");

        if (c.thenStart) {
            EXPECT_EQ(runProbe({"start", QFileInfo(into).canonicalFilePath()}, c.shim), 0);
        } else {
            // This install fails itself, near the end of the list.
            ASSERT_TRUE(QFile::remove(source() + "/" + names.at(names.size() - 3)));
            EXPECT_EQ(install(into, c.shim), 1);
            publish("v2");
        }
        EXPECT_EQ(testsupport::describeTree(into), oldTree);
        EXPECT_EQ(testsupport::describeTree(testsupport::homeDir()), oldHome);

        EXPECT_EQ(install(into, c.shim), 0);
        EXPECT_EQ(testsupport::describeTree(into), newTree);
        EXPECT_EQ(hiddenEntries(into), QStringList());
        EXPECT_EQ(hiddenEntries(testsupport::homeDir() + "/.local/share/applications"), QStringList());
    }
}

// An uninstall killed before each of its removals in turn: the player
// is never stuck. What finds the uninstall goes last: an entry is left as
// long as anything of the installation is, and the record of the launcher's
// files as long as one of them is. While the launcher and its entry are
// whole, the entry's command runs the uninstall again; past that, an
// install into the folder succeeds. Either way the uninstall that follows
// leaves the folder and the home as one that was not cut off does.
TEST_F(InterruptedInstallTest, ACutOffUninstallIsFinished)
{
    // Some hundred installs: on volumes in memory, where a flush costs nothing.
    const QString games = testsupport::rootDir() + "/Games";
    testsupport::PrivateMount gamesVolume(games, 64 * 1024 * 1024, false);
    testsupport::PrivateMount homeVolume(testsupport::homeDir(), 64 * 1024 * 1024, false);
    if (!gamesVolume.isMounted() || !homeVolume.isMounted())
        GTEST_SKIP() << "cannot mount a volume of its own: " << gamesVolume.error().toStdString();
    testsupport::writeFile(games + "/Mine/notes.txt", "the player's");
    const QString into = games + "/QMX_EN";
    const QString record = into + "/QMXLauncher.files";
    const auto installWithData = [&] {
        ASSERT_EQ(install(into), 0);
        for (const char* file : {"Update/a.7z", "UpdateTemp/c1/patch.conf", "Game/bin/qmx_x64.exe",
                                 "Game/data/level1.pak", "log.txt", "QMXLauncher.conf", "Session.conf"})
            testsupport::writeFile(into + "/" + file, "x");
        testsupport::writeFile(specialFolderPath(SpecialFolder::ProductData, false) + "state.json", "{}");
    };
    // Killed before the removal given, none when 0.
    const auto uninstall = [&](int killedAt) {
        if (killedAt == 0)
            return runProbe({"uninstall", into});
        return runProbe({"uninstall", into}, QString(),
                        {{"KILL_AT_STEP", QString::number(killedAt)}, {"KILL_STEPS_OF", "removals"}});
    };
    const auto launcherFilesLeft = [&] {
        int left = 0;
        for (const QString& name : install::launcherFileNames())
            left += QFileInfo::exists(into + "/" + name) ? 1 : 0;
        return left;
    };
    const auto entryDescribesIt = [&] {
        return install::WriteUninstallRegistry::describes(storedEntry(), into);
    };

    installWithData();
    ASSERT_EQ(uninstall(0), 0);
    const QMap<QString, QString> uninstalledGames = testsupport::describeTree(games);
    const QMap<QString, QString> uninstalledHome = testsupport::describeTree(testsupport::homeDir());

    int cutOff = 0;
    for (int removal = 1; removal < 1000; ++removal) {
        SCOPED_TRACE("killed before removal " + std::to_string(removal));
        installWithData();
        const int result = uninstall(removal);
        if (result == 0)
            break; // it made fewer removals: every one was cut before
        ASSERT_EQ(result, -1);
        ++cutOff;
        const int left = launcherFilesLeft();
        const bool working = QFileInfo::exists(into + "/Game") || QFileInfo::exists(into + "/log.txt");
        if (left > 0 || working) {
            EXPECT_TRUE(entryDescribesIt());
        }
        if (left > 0) {
            EXPECT_TRUE(QFileInfo::exists(record));
        }

        if (left == fileCount() && entryDescribesIt()) {
            EXPECT_EQ(uninstall(0), 0);
        } else {
            ASSERT_EQ(install(into), 0) << "an install into the folder is refused";
            EXPECT_EQ(uninstall(0), 0);
        }
        ASSERT_EQ(testsupport::describeTree(games), uninstalledGames);
        ASSERT_EQ(testsupport::describeTree(testsupport::homeDir()), uninstalledHome);
    }
    // Past every launcher file: the kills did land.
    EXPECT_GT(cutOff, fileCount());
}

// The first stage of an uninstall, killed while it copies the launcher into
// the Temp folder, leaves its copy there. A later uninstall removes the
// copies of uninstalls that have ended, and none that is still in use: one
// that a first stage still copies into, or one that a program runs from
// (the second stage); nor a folder of that name that is no such copy.
TEST_F(InterruptedInstallTest, ALaterUninstallRemovesTheCopiesOfEndedOnes)
{
    ASSERT_EQ(install(target()), 0);
    const QString temp = tempFolderPath(false);
    const auto newCopy = [&](const QStringList& before) {
        QStringList made = QDir(temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& name : before)
            made.removeAll(name);
        return made.size() == 1 ? temp + made.first() : QString();
    };
    // A launcher file that is a pipe: a first stage copies up to it and waits
    // there for the rest, as long as the test holds the pipe open.
    const QString pipe = source() + "/" + install::launcherFileNames().at(fileCount() / 2);
    QFile::remove(pipe);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const auto copying = [&](QProcess& stage, int* feed) {
        const QStringList before = QDir(temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        startProbe(stage, {"uninstall-copy", source()}, QString());
        QElapsedTimer timer;
        timer.start();
        while ((*feed = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0
               && timer.elapsed() < 20000 && stage.state() == QProcess::Running)
            QThread::msleep(5);
        return newCopy(before);
    };

    QProcess killedStage;
    int killedFeed = -1;
    const QString killedCopy = copying(killedStage, &killedFeed);
    ASSERT_GE(killedFeed, 0) << "the first stage did not reach the pipe";
    ASSERT_FALSE(killedCopy.isEmpty());
    killedStage.kill();
    ASSERT_TRUE(killedStage.waitForFinished(10000));
    ::close(killedFeed);

    QProcess liveStage;
    int liveFeed = -1;
    const QString liveCopy = copying(liveStage, &liveFeed);
    ASSERT_GE(liveFeed, 0) << "the first stage did not reach the pipe";
    ASSERT_FALSE(liveCopy.isEmpty());

    // A copy that a program runs from, as the second stage does.
    const QString runCopy = temp + "qm_5e7a";
    ASSERT_TRUE(testsupport::copyFiles(killedCopy, runCopy));
    QFile::remove(runCopy + "/QMXLauncher.exe");
    ASSERT_TRUE(QFile::copy("/bin/sleep", runCopy + "/QMXLauncher.exe"));
    QProcess running;
    running.start(runCopy + "/QMXLauncher.exe", {"60"});
    ASSERT_TRUE(running.waitForStarted(10000));
    const QString notACopy = QFileInfo(testsupport::writeFile(temp + "qm_beef/notes.txt", "mine")).path();

    EXPECT_EQ(runProbe({"uninstall", target()}), 0);
    EXPECT_FALSE(entryExists());
    EXPECT_FALSE(QFileInfo::exists(killedCopy));
    EXPECT_TRUE(QFileInfo::exists(liveCopy));
    EXPECT_TRUE(QFileInfo::exists(runCopy + "/QMXLauncher.exe"));
    EXPECT_EQ(testsupport::readFile(notACopy + "/notes.txt"), "mine");

    running.kill();
    running.waitForFinished(10000);
    liveStage.kill();
    liveStage.waitForFinished(10000);
    ::close(liveFeed);
}

// A re-install and a self-update killed at each step in turn that touches
// a few launcher files (the first, one in a subfolder, the executable and
// the record of files; the others take the same steps), on a file system
// with hard links and on one without, where the old files are kept as
// copies; then the launcher starts there. The installation is then wholly
// the old one or wholly the new one, every file as it came: what was cut
// off before its list had run is rolled back, what was cut off after is
// finished, and nothing hidden is left.
TEST_F(InterruptedInstallTest, AKillAtAnyStepLeavesTheOldOrTheNewInstallation)
{
    const QStringList names = install::launcherFileNames();
    const auto inFolder =
        std::find_if(names.begin(), names.end(), [](const QString& name) { return name.contains('/'); });
    ASSERT_NE(inFolder, names.end());
    const QString swept = QStringList{QFileInfo(names.first()).fileName(), QFileInfo(*inFolder).fileName(),
                                      install::launcherExeName(), install::installedFilesRecordName()}
                              .join('/');
    const struct {
        const char* what;
        const char* mode;
        const char* shim;
    } cases[] = {
        {"a re-install, with hard links", "install", ""},
        {"a re-install, without hard links", "install", "no-hard-links"},
        {"a self-update, with hard links", "update", ""},
        {"a self-update, without hard links", "update", "no-hard-links"},
    };
    // What differs from the expected tree, for the failure message.
    const auto differences = [](const QMap<QString, QString>& tree, const QMap<QString, QString>& expected) {
        QStringList paths;
        for (auto it = tree.begin(); it != tree.end(); ++it) {
            if (expected.value(it.key()) != it.value())
                paths << it.key() + " (" + it.value().left(60) + ")";
        }
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (!tree.contains(it.key()))
                paths << it.key() + " (missing)";
        }
        return paths.join(", ").toStdString();
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString into = testsupport::rootDir() + QString("/Games %1/QMX_EN").arg(++n);
        const QString old = testsupport::rootDir() + QString("/Old %1").arg(n);
        publish("v1");
        ASSERT_EQ(install(into, c.shim), 0);
        ASSERT_TRUE(testsupport::copyFiles(into, old));
        const QMap<QString, QString> oldTree = testsupport::describeTree(into);
        const auto reset = [&] {
            QDir(into).removeRecursively();
            return testsupport::copyFiles(old, into) && testsupport::describeTree(into) == oldTree;
        };
        publish("v2");
        ASSERT_EQ(runProbe({c.mode, source(), into}, c.shim), 0);
        const QMap<QString, QString> newTree = testsupport::describeTree(into);
        ASSERT_NE(newTree, oldTree);
        ASSERT_TRUE(reset());

        // Killed at each step in turn, until a run takes all its steps.
        int step = 0;
        for (int result = -1; result != 0;) {
            ASSERT_LT(++step, 1000) << "the run never ended on its own";
            result = runProbe({c.mode, source(), into}, c.shim,
                              {{"KILL_AT_STEP", QString::number(step)}, {"KILL_STEPS_ON", swept}});
            ASSERT_TRUE(result == -1 || result == 0) << "step " << step << ": " << result;
            ASSERT_EQ(runProbe({"start", into}, c.shim), 0);
            const QMap<QString, QString> tree = testsupport::describeTree(into);
            if (result == -1 && tree == oldTree)
                continue;
            EXPECT_TRUE(tree == newTree) << "step " << step << ": neither installation: "
                                         << differences(tree, result == 0 ? newTree : oldTree);
            ASSERT_TRUE(reset());
        }
        EXPECT_GT(step, 1) << "no step was killed";
    }
}

// Two installs write the uninstall entry at the same time, over and over:
// whatever each reads back is the whole entry of one installation.
TEST_F(InterruptedInstallTest, TwoInstallsWriteTheEntryAtOnce)
{
    const QString first = testsupport::rootDir() + "/Games/First";
    const QString second = testsupport::rootDir() + "/Games/Second";
    QProcess a;
    QProcess b;
    startProbe(a, {"entry", first, "150"}, QString());
    startProbe(b, {"entry", second, "150"}, QString());
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    EXPECT_EQ(a.readAllStandardOutput(), "0 mixed\n");
    EXPECT_EQ(b.readAllStandardOutput(), "0 mixed\n");
    const QList<platform::RegistryValue> entry = storedEntry();
    EXPECT_TRUE(entry == expectedEntry(first, first + "/QMXLauncher.exe")
                || entry == expectedEntry(second, second + "/QMXLauncher.exe"));
}

// The journal as a cut-off install leaves it, read by the next start: a
// journal whose list had run is finished, a line the crash cut off counts
// as not written, a path outside the installation and its shortcut folders
// is never touched, and a journal that a live install holds stays its own.
TEST_F(InterruptedInstallTest, TheNextStartReadsTheJournal)
{
    const QString folder = target();
    const QString tag = "Ab12Cd";
    const QString file = folder + "/libQt5Core.so.5";
    const QString kept = folder + "/.libQt5Core.so.5.kept-" + tag;
    const QString other = folder + "/libQt5Gui.so.5";
    const QString outside = testsupport::rootDir() + "/Mine/notes.txt";
    const QString outsideKept = testsupport::rootDir() + "/Mine/.notes.txt.kept-" + tag;
    const QString journal = folder + "/" + install::InstallJournal::fileName();
    const auto change = [](const QString& path) {
        return "{\"existed\":true,\"file\":\"" + path.toUtf8() + "\"}\n";
    };
    const QByteArray header = "{\"tag\":\"" + tag.toUtf8() + "\"}\n" + change(outside);
    const struct {
        const char* what;
        QByteArray journal;
        bool live;
        QByteArray file;  // what the file holds afterwards
        bool keptStays;
    } cases[] = {
        {"the list had run: what was kept goes", header + change(file) + "{\"commit\":true}\n", false, "new", false},
        {"cut off: the old file comes back", header + change(file), false, "old", false},
        {"the last line cut off", header + change(file) + change(other).left(20), false, "old", false},
        {"a live install's journal", header + change(file), true, "new", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(file, "new");
        testsupport::writeFile(kept, "old");
        testsupport::writeFile(other, "other");
        testsupport::writeFile(outside, "mine");
        testsupport::writeFile(outsideKept, "mine too");
        testsupport::writeFile(journal, c.journal);
        int live = -1;
        if (c.live) {
            live = ::open(QFile::encodeName(journal).constData(), O_RDWR | O_CLOEXEC);
            ASSERT_TRUE(platform::tryLockExclusively(live));
        }

        install::finishInterruptedInstall(folder);
        EXPECT_EQ(testsupport::readFile(file), c.file);
        EXPECT_EQ(QFileInfo::exists(kept), c.keptStays);
        EXPECT_EQ(QFileInfo::exists(journal), c.live);
        EXPECT_EQ(testsupport::readFile(other), "other");
        EXPECT_EQ(testsupport::readFile(outside), "mine");
        EXPECT_EQ(testsupport::readFile(outsideKept), "mine too");
        if (live >= 0)
            ::close(live);
        QFile::remove(kept);
        QFile::remove(journal);
    }
}

// A self-update to a release whose list of launcher files differs is cut
// off after copying a library this release does not have, and this
// release's launcher starts next. The journal names the files of the
// release that wrote it, so the library goes again; a journal of an earlier
// release names none, and a file that no list knows stays, named in one
// critical line.
TEST_F(InterruptedInstallTest, TheJournalNamesTheFilesOfItsRelease)
{
    const QString folder = target();
    const QString library = folder + "/libicuuc.so.74";
    const QString journal = folder + "/" + install::InstallJournal::fileName();
    const QByteArray change = "{\"existed\":false,\"file\":\"" + library.toUtf8() + "\"}\n";
    const struct {
        const char* what;
        QByteArray header;
        bool removed;
    } cases[] = {
        {"a journal that names its files",
         "{\"files\":[\"libicuuc.so.74\",\"QMXLauncher.exe\"],\"folder\":\"" + folder.toUtf8()
             + "\",\"tag\":\"Ab12Cd\"}\n",
         true},
        {"a journal of an earlier release", "{\"tag\":\"Ab12Cd\"}\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(library, "a library of the new release");
        testsupport::writeFile(journal, c.header + change);
        testsupport::clearLog();

        install::finishInterruptedInstall(folder);
        EXPECT_EQ(QFileInfo::exists(library), !c.removed);
        EXPECT_EQ(testsupport::criticalLogLines().size(), c.removed ? 0 : 1);
        EXPECT_EQ(testsupport::logContains("ignored a change that is not this installation's: " + library), !c.removed);
        EXPECT_FALSE(QFileInfo::exists(journal));
    }
}

// A journal that this folder's install did not write: a copy's, one
// unpacked with the folder, or anyone's. "Game" is a link to another disk,
// and the lines name desktop entries of other programs, files below "Game"
// and the player's settings. Whatever reads it (the next start, a
// self-update, an install into the folder), nothing outside the launcher's
// own files and this installation's shortcuts changes, and each line left
// alone is named in one critical line. A journal written for another folder
// is not acted on at all, not even on the launcher's files.
TEST_F(InterruptedInstallTest, AJournalChangesOnlyThisInstallation)
{
    const QString folder = target();
    const QString tag = "Ab12Cd";
    const QString otherDisk = testsupport::rootDir() + "/Other disk";
    const QString menuEntry = testsupport::homeDir() + "/" + kStartMenu + "/other-program.desktop";
    const QString document = testsupport::homeDir() + "/" + kDesktop + "/report.desktop";
    const QString settings = folder + "/QMXLauncher.conf";
    const QString launcherFile = folder + "/" + install::launcherFileNames().first();
    const QString keptLauncherFile = platform::keptFilePath(launcherFile, tag);
    const QStringList foreign = {menuEntry, document, folder + "/Game/save.dat", folder + "/Game/options.ini",
                                 settings};
    const auto line = [](const QString& path, bool existed) {
        return "{\"existed\":" + QByteArray(existed ? "true" : "false") + ",\"file\":\"" + path.toUtf8() + "\"}\n";
    };
    QByteArray lines = line(launcherFile, true);
    for (const QString& path : foreign)
        lines += line(path, path.endsWith(".ini"));
    const auto install = [&] {
        install::InstallOptions options;
        options.m_createQuickLaunchItems = false;
        options.m_path = folder;
        install::InstallWorker worker(1, options);
        bool succeeded = false;
        QObject::connect(&worker, &install::InstallWorker::installFinished, [&succeeded](bool res) { succeeded = res; });
        worker.start();
        EXPECT_TRUE(worker.wait(60000));
        return succeeded;
    };
    const struct {
        const char* what;
        QByteArray header;
        std::function<void()> read;
        bool anotherFolder;
    } cases[] = {
        {"a journal of an earlier release, read by the next start", "{\"tag\":\"" + tag.toUtf8() + "\"}\n",
         [&] { install::finishInterruptedInstall(folder); }, false},
        {"a journal naming this folder, read by a self-update",
         "{\"folder\":\"" + folder.toUtf8() + "\",\"tag\":\"" + tag.toUtf8() + "\"}\n",
         [&] { EXPECT_TRUE(install::installLauncherFiles(source(), folder)); }, false},
        {"a journal of an earlier release, read by an install into the folder",
         "{\"tag\":\"" + tag.toUtf8() + "\"}\n", [&] { EXPECT_TRUE(install()); }, false},
        {"a copy's journal, read by the next start",
         "{\"folder\":\"" + testsupport::rootDir().toUtf8() + "/Elsewhere/QMX_EN\",\"tag\":\"" + tag.toUtf8() + "\"}\n",
         [&] { install::finishInterruptedInstall(folder); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(install());
        testsupport::writeFile(otherDisk + "/save.dat", "a save");
        testsupport::writeFile(otherDisk + "/options.ini", "the player's options");
        testsupport::writeFile(platform::keptFilePath(otherDisk + "/options.ini", tag), "planted");
        ASSERT_TRUE(QFile::link(otherDisk, folder + "/Game"));
        testsupport::writeFile(settings, "{}");
        testsupport::writeFile(menuEntry, "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other\n");
        testsupport::writeFile(document, "[Desktop Entry]\nType=Link\nName=Report\nURL=file:///srv/report.odt\n");
        testsupport::writeFile(keptLauncherFile, "an older launcher file");
        testsupport::writeFile(folder + "/" + install::InstallJournal::fileName(), c.header + lines);
        const QMap<QString, QString> home = testsupport::describeTree(testsupport::homeDir());
        const QMap<QString, QString> disk = testsupport::describeTree(otherDisk);
        testsupport::clearLog();

        c.read();
        EXPECT_EQ(testsupport::describeTree(testsupport::homeDir()), home);
        EXPECT_EQ(testsupport::describeTree(otherDisk), disk);
        EXPECT_EQ(testsupport::readFile(settings), "{}");
        EXPECT_TRUE(QFileInfo(folder + "/Game").isSymLink());
        EXPECT_EQ(platform::shellLinkTarget(linkPath(kDesktop)), folder + "/QMXLauncher.exe");
        // The launcher's own file is put back, and the new one installed
        // over it again where the reader installs.
        EXPECT_EQ(QFileInfo::exists(keptLauncherFile), c.anotherFolder);
        QStringList expected;
        if (c.anotherFolder) {
            EXPECT_EQ(testsupport::readFile(launcherFile), dummyContent(install::launcherFileNames().first()));
            expected << "Install journal: ignored a journal written for another folder: " + testsupport::rootDir()
                    + "/Elsewhere/QMX_EN in " + folder;
        } else {
            for (const QString& path : foreign)
                expected << "Install journal: ignored a change that is not this installation's: " + path;
        }
        QStringList logged;
        for (const QString& critical : testsupport::criticalLogLines())
            logged << critical.mid(critical.indexOf("Install journal: "));
        logged.sort();
        expected.sort();
        EXPECT_EQ(logged, expected);
    }
}

// An install into one folder is cut off once its shortcuts are written
// (the store of the uninstall entry is held meanwhile, so it waits there),
// then an install into another folder completes, rewriting the same
// shortcuts and the entry. The first folder's journal, read later, rolls
// back that folder's files but leaves the shortcuts and the entry, which
// now start and describe the other installation.
TEST_F(InterruptedInstallTest, AStaleJournalLeavesALaterInstallsShortcuts)
{
    const QString first = testsupport::rootDir() + "/Games/First";
    const QString second = testsupport::rootDir() + "/Games/Second";
    const QString journal = first + "/" + install::InstallJournal::fileName();
    {
        const QString registry = testsupport::homeDir() + "/.config/QMXLauncher/registry";
        ASSERT_TRUE(QDir().mkpath(registry));
        const platform::FileLock store(registry + "/HKEY_CURRENT_USER.lock", 0);
        ASSERT_TRUE(store.isLocked());
        QProcess cutOff;
        startProbe(cutOff, {"install", source(), first}, QString());
        const auto shortcutsWritten = [&] {
            return platform::shellLinkTarget(linkPath(kStartMenu)) == first + "/QMXLauncher.exe"
                && platform::shellLinkTarget(linkPath(kDesktop)) == first + "/QMXLauncher.exe";
        };
        QElapsedTimer timer;
        timer.start();
        while (!shortcutsWritten() && timer.elapsed() < 20000 && cutOff.state() == QProcess::Running)
            QThread::msleep(5);
        cutOff.kill();
        ASSERT_TRUE(cutOff.waitForFinished(10000));
        ASSERT_TRUE(shortcutsWritten());
        ASSERT_FALSE(entryExists());
        ASSERT_TRUE(QFileInfo::exists(journal));
    }
    ASSERT_EQ(install(second), 0);

    EXPECT_EQ(runProbe({"start", first}), 0);
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_FALSE(QFileInfo::exists(first + "/QMXLauncher.exe"));
    for (const char* folder : {kStartMenu, kDesktop})
        EXPECT_EQ(platform::shellLinkTarget(linkPath(folder)), second + "/QMXLauncher.exe") << folder;
    EXPECT_EQ(storedEntry(), expectedEntry(second, second + "/QMXLauncher.exe"));
}

} // namespace
