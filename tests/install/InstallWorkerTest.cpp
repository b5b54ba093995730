/*
 * Runs the install worker end to end and checks what it leaves behind. runWorker starts an
 * InstallWorker on its own thread and records every progress and finish signal, and the tests
 * compare those records with lists built by steps() and repeated(). They then check the launcher
 * files, shortcuts, uninstall entry and log. Mode 1 is an install and mode 0 an uninstall, and
 * each case starts from the fixture's source, target and home folders. RegistryVolume moves the
 * registry store onto a small private mount, so that filling it makes only the uninstall entry
 * fail.
 */
#include "core/Paths.h"
#include "install/InstallTarget.h"
#include "install/InstallWorker.h"
#include "install/LauncherFiles.h"
#include "platform/ShellLink.h"
#include "tests/install/InstallFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PrivateMount.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <ostream>

#include <sys/statvfs.h>

using namespace install;

namespace {

// One installProgress signal; comparing QLists of these checks every step's number, total and
// title in order.
struct Progress
{
    int step;
    int total;
    QString text;
    bool operator==(const Progress& other) const
    {
        return step == other.step && total == other.total && text == other.text;
    }
};

// Google Test finds this by argument-dependent lookup and prints a Progress as, for example, "3/12
// Installing files..." in failure messages.
void PrintTo(const Progress& p, std::ostream* out)
{
    *out << p.step << "/" << p.total << " " << p.text.toStdString();
}

// finished gets one element per installFinished signal, so comparing it with a one-element list
// also checks that the worker finished exactly once.
struct WorkerRun
{
    QList<Progress> progress;
    QList<bool> finished;
};

// The caller's thread blocks in wait() while the worker runs the jobs, so the returned lists hold
// the whole run.
WorkerRun runWorker(int mode, const InstallOptions& options)
{
    WorkerRun run;
    InstallWorker worker(mode, options);
    // Direct connections: the slots run on the worker thread while this one
    // waits, and wait() orders their writes before the reads below.
    QObject::connect(&worker, &InstallWorker::installProgress, [&run](int step, int total, const QString& text) {
        run.progress.append({step, total, text});
    });
    QObject::connect(&worker, &InstallWorker::installFinished, [&run](bool res) { run.finished.append(res); });
    worker.start();
    // A worker that has not finished within 60 s fails this expectation instead of hanging the
    // test run.
    EXPECT_TRUE(worker.wait(60000));
    return run;
}

// One progress step per title, counted from 1 of total (by default as
// many as there are titles).
QList<Progress> steps(const QStringList& titles, int total = -1)
{
    // For example, titles {a, b} with total 5 give {1,5,a} and {2,5,b}; rollback steps use the
    // default, so they count from 1 of their own number.
    QList<Progress> list;
    for (int i = 0; i < titles.size(); ++i)
        list.append({i + 1, total < 0 ? int(titles.size()) : total, titles[i]});
    return list;
}

QStringList repeated(const QString& text, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << text;
    return list;
}

const QString kFiles = "Installing files...";
// A run ends with one of these two single steps of one, after its job or rollback steps.
const Progress kDone = {1, 1, "Done."};
const Progress kFailed = {1, 1, "Installation failed."};

// The argument order matches the fields set below.
InstallOptions options(bool startMenu, bool quickLaunch, bool desktop, bool userData, const QString& path)
{
    InstallOptions o;
    o.m_createStartMenuItems = startMenu;
    o.m_createQuickLaunchItems = quickLaunch;
    o.m_createDesktopIcon = desktop;
    o.m_removeUserData = userData;
    o.m_path = path;
    return o;
}

// The paths named by the log lines that start with a prefix, in order.
QStringList loggedPaths(const QString& prefix)
{
    // Takes the text after the prefix up to "; result": "CopyFileJob Rollback: /t/a; result 1"
    // gives "/t/a".
    QStringList paths;
    for (const QString& line : testsupport::logLines()) {
        const int at = line.indexOf(prefix);
        if (at >= 0)
            paths << line.mid(at + prefix.size()).section("; result", 0, 0);
    }
    return paths;
}

// The registry store on a small volume of its own, which fill() makes full:
// the uninstall entry then cannot be written, while the launcher files and
// the install's journal, on another volume, can.
class RegistryVolume
{
public:
    // Mounts a 256 KiB volume over the registry folder. The destructor removes the filler, so a
    // test that stops early does not leave the store full.
    RegistryVolume() : m_mount(root(), 256 * 1024, false) {}
    ~RegistryVolume() { QFile::remove(filler()); }

    bool isMounted() const { return m_mount.isMounted(); }
    QString error() const { return m_mount.error(); }

    // Takes all the room there is left; empty() gives it back.
    void fill()
    {
        // Writes a file as large as the free blocks the caller may use (f_bavail times f_frsize),
        // then checks that no block is left.
        struct statvfs info = {};
        ASSERT_EQ(::statvfs(QFile::encodeName(root()).constData(), &info), 0);
        testsupport::writeFile(filler(), QByteArray(int(info.f_bavail * info.f_frsize), 'x'));
        ASSERT_EQ(::statvfs(QFile::encodeName(root()).constData(), &info), 0);
        ASSERT_EQ(info.f_bavail, 0u);
    }
    void empty() { QFile::remove(filler()); }

private:
    // The registry store's folder under the test home; mounting over it puts every registry file
    // on the small volume.
    static QString root() { return testsupport::homeDir() + "/.config/QMXLauncher/registry"; }
    static QString filler() { return root() + "/filler"; }

    testsupport::PrivateMount m_mount;
};

class InstallWorkerTest : public InstallFixture
{
protected:

    // The launcher files present in the target, in the list's order: an empty list means none are
    // left, and launcherFileNames() means all are there.
    QStringList installedFiles() const
    {
        QStringList files;
        for (const QString& name : launcherFileNames()) {
            if (QFileInfo::exists(target() + "/" + name))
                files << name;
        }
        return files;
    }
};

TEST_F(InstallWorkerTest, InstallsFilesShortcutsAndTheEntry)
{
    // The desktop entry expected in each wanted shortcut: Exec quotes the executable's path, and
    // Icon names the PNG beside it.
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Quillmere 4\nExec=\"" + target().toUtf8()
        + "/QMXLauncher.exe\"\nIcon=" + target().toUtf8() + "/QMXLauncher.png\nTerminal=false\n"
        "StartupWMClass=QMXLauncher.exe\n";
    const struct {
        const char* what;
        bool startMenu, quickLaunch, desktop, userData;
        QStringList titles;
    } cases[] = {
        {"the install dialog with both boxes ticked", true, false, true, false,
         repeated(kFiles, fileCount()) + QStringList{"Creating start menu links...", "Creating desktop links...",
                                            "Creating uninstall keys..."}},
        {"no shortcuts", false, false, false, false, repeated(kFiles, fileCount()) + QStringList{"Creating uninstall keys..."}},
        {"every shortcut; the user-data flag adds nothing to an install", true, true, true, true,
         repeated(kFiles, fileCount()) + QStringList{"Creating start menu links...", "Creating quick launch links...",
                                            "Creating desktop links...", "Creating uninstall keys..."}},
    };
    // Each case starts with no target folder and no shortcuts; the uninstall entry is simply
    // replaced by each run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target()).removeRecursively();
        for (const char* folder : {kStartMenu, kQuickLaunch, kDesktop})
            QFile::remove(linkPath(folder));

        const WorkerRun run = runWorker(1, options(c.startMenu, c.quickLaunch, c.desktop, c.userData, target()));
        // One step per job, then Done. The dialog case, for example, has fileCount() copies plus
        // start menu, desktop and entry steps.
        EXPECT_EQ(run.progress, steps(c.titles) + QList<Progress>{kDone});
        EXPECT_EQ(run.finished, QList<bool>{true});

        for (const QString& name : launcherFileNames())
            EXPECT_EQ(testsupport::readFile(target() + "/" + name), dummyContent(name)) << name.toStdString();
        const struct {
            const char* folder;
            bool wanted;
        } links[] = {{kStartMenu, c.startMenu}, {kQuickLaunch, c.quickLaunch}, {kDesktop, c.desktop}};
        for (const auto& link : links) {
            EXPECT_EQ(testsupport::readFile(linkPath(link.folder)), link.wanted ? entry : QByteArray()) << link.folder;
            // A wanted shortcut is made executable by its owner; a missing one reads as empty and
            // has no permissions.
            EXPECT_EQ(bool(QFileInfo(linkPath(link.folder)).permissions() & QFileDevice::ExeOwner), link.wanted);
        }
        EXPECT_EQ(storedEntry(), expectedEntry(target(), target() + "/QMXLauncher.exe"));
    }
    // Only the dialog case has fileCount()+3 jobs, so this log line comes from that first run.
    const int jobs = fileCount() + 3;
    EXPECT_TRUE(testsupport::logContains(QString("install (%1/%1) Creating uninstall keys...").arg(jobs)));
}

TEST_F(InstallWorkerTest, AFailingFileRollsBackTheCopiedOnesNewestFirst)
{
    const QStringList names = launcherFileNames();
    // Without its source file, the third copy job fails after two have succeeded.
    QFile::remove(source() + "/" + names[2]);

    const WorkerRun run = runWorker(1, options(true, false, true, false, target()));
    // Three copy steps, the third being the failing one, counted out of the whole job list; then
    // two rollback steps counted out of two; then Failed. The rollback log shows names[1] undone
    // before names[0].
    EXPECT_EQ(run.progress, steps(repeated(kFiles, 3), fileCount() + 3) + steps(repeated("Rolling back...", 2))
                                + QList<Progress>{kFailed});
    EXPECT_EQ(run.finished, QList<bool>{false});
    EXPECT_EQ(loggedPaths("CopyFileJob Rollback: "), QStringList({target() + "/" + names[1], target() + "/" + names[0]}));
    EXPECT_EQ(installedFiles(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(linkPath(kStartMenu)));
    EXPECT_FALSE(QFileInfo::exists(linkPath(kDesktop)));
    EXPECT_FALSE(entryExists());
}

TEST_F(InstallWorkerTest, AFailingEntryRollsBackEverythingButLeavesTheKey)
{
    // The test needs its own mount; without one it is skipped rather than run against a store that
    // never fills.
    RegistryVolume store;
    if (!store.isMounted())
        GTEST_SKIP() << "cannot mount a volume of its own: " << store.error().toStdString();
    // Leaves a key with the entry's first four values, which the failed run must not change.
    prepareEntry(4);
    // Filled after the key is prepared, so the old key stays and no new entry fits.
    store.fill();
    const WorkerRun run = runWorker(1, options(true, false, true, false, target()));
    // Room is given back at once, so the checks and the fixture can write to the store again.
    store.empty();
    const QStringList titles = repeated(kFiles, fileCount())
        + QStringList{"Creating start menu links...", "Creating desktop links...", "Creating uninstall keys..."};
    // All steps up to the entry, then fileCount()+2 rollbacks: the failed entry job is not undone,
    // only the files and the two shortcuts are.
    EXPECT_EQ(run.progress, steps(titles) + steps(repeated("Rolling back...", fileCount() + 2)) + QList<Progress>{kFailed});
    EXPECT_EQ(run.finished, QList<bool>{false});
    EXPECT_EQ(installedFiles(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(linkPath(kStartMenu)));
    EXPECT_FALSE(QFileInfo::exists(linkPath(kDesktop)));
    // The entry is one change: the key that was there stays as it was.
    EXPECT_EQ(storedEntry(), expectedEntry(target(), target() + "/QMXLauncher.exe").mid(0, 4));
    // The failure is logged once as critical, with the job's title and its own failure text.
    const QStringList criticals = testsupport::logLines().filter(QRegularExpression("^crit "));
    ASSERT_EQ(criticals.size(), 1);
    EXPECT_TRUE(criticals[0].endsWith(
        " InstallWorker failed: Creating uninstall keys...: cannot write the uninstall entry: result 29"))
        << criticals[0].toStdString();
}

// A working installation with every shortcut, of other contents than the
// source holds now; an install that fails part way, into the same folder or
// into a new one, leaves it exactly as it was: its files, its shortcuts and
// its uninstall entry. A new folder is left without a file.
TEST_F(InstallWorkerTest, AFailedInstallLeavesAnInstallationAsItWas)
{
    const int files = launcherFileNames().size();
    RegistryVolume store;
    if (!store.isMounted())
        GTEST_SKIP() << "cannot mount a volume of its own: " << store.error().toStdString();
    const struct {
        const char* what;
        bool intoNewFolder;
        QString missing;       // a launcher file missing from the source
        bool largeFile;        // the file before the executable is large
        qint64 fileSizeLimit;  // 0: none
        bool fullStore;        // no room for the uninstall entry
        // For example, with the file at index 2 missing, two copies precede the failure. With the
        // file before the executable too large, files-2 copies do. With a full store, all files
        // and three shortcuts precede the entry job.
        int rolledBack;        // the jobs done before the one that fails
    } cases[] = {
        {"a launcher file missing from the source", false, launcherFileNames().at(2), false, 0, false, 2},
        {"a disk too full for a large file", false, QString(), true, 32 * 1024, false, files - 2},
        {"a disk too full for the uninstall entry, the last job", false, QString(), false, 0, true, files + 3},
        {"into a new folder: a disk too full for the uninstall entry", true, QString(), false, 0, true, files + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString installed = testsupport::rootDir() + "/Installed";
        QDir(installed).removeRecursively();
        for (const QString& name : launcherFileNames())
            testsupport::writeFile(source() + "/" + name, "older " + dummyContent(name));
        // First a complete installation with every shortcut, from source files of older contents.
        ASSERT_EQ(runWorker(1, options(true, true, true, false, installed)).finished, QList<bool>{true});
        // The game's working data, which a failed install over the folder must leave alone.
        for (const char* file : {"Game/bin/qmx_x64.exe", "log.txt", "QMXLauncher.conf"})
            testsupport::writeFile(installed + "/" + file, "x");
        // A shortcut that the player made a link to the menu's one.
        ASSERT_TRUE(QFile::remove(linkPath(kDesktop)));
        // The desktop shortcut becomes a symlink to the start-menu one. describeTree of the home
        // folder then notices a rollback that replaces the link or writes through it.
        ASSERT_TRUE(QFile::link(linkPath(kStartMenu), linkPath(kDesktop)));

        for (const QString& name : launcherFileNames())
            testsupport::writeFile(source() + "/" + name, dummyContent(name));
        // 64 KiB of random bytes against the 32 KiB file size limit below makes that copy fail
        // part way.
        if (c.largeFile)
            testsupport::writeFile(source() + "/" + launcherFileNames().at(files - 2),
                                   testsupport::randomBytes(1, 64 * 1024));
        if (!c.missing.isEmpty())
            QFile::remove(source() + "/" + c.missing);
        const QString into = c.intoNewFolder ? target() : installed;
        // Target removed so the new-folder case starts without it; the other cases never create
        // it.
        QDir(target()).removeRecursively();
        // Snapshots are taken after the source is set up, just before the failing run.
        const QMap<QString, QString> before = testsupport::describeTree(installed);
        const QMap<QString, QString> home = testsupport::describeTree(testsupport::homeDir());

        WorkerRun run;
        {
            // The limit lives only for the run, so the checks below can read and compare files
            // freely.
            std::unique_ptr<testsupport::FileSizeLimit> limit;
            if (c.fileSizeLimit)
                limit.reset(new testsupport::FileSizeLimit(c.fileSizeLimit));
            if (c.fullStore)
                store.fill();
            run = runWorker(1, options(true, true, true, false, into));
            store.empty();
        }
        EXPECT_EQ(run.finished, QList<bool>{false});
        // The last rolledBack+1 progress entries: rollback steps counted of their own total, then
        // Failed.
        EXPECT_EQ(run.progress.mid(run.progress.size() - 1 - c.rolledBack),
                  steps(repeated("Rolling back...", c.rolledBack)) + QList<Progress>{kFailed});
        EXPECT_EQ(testsupport::describeTree(installed), before);
        EXPECT_EQ(testsupport::describeTree(testsupport::homeDir()), home);
        // The entry still names the old installation, even when the failed run was into a new
        // folder.
        EXPECT_EQ(storedEntry(), expectedEntry(installed, installed + "/QMXLauncher.exe"));
        if (c.intoNewFolder) {
            EXPECT_EQ(installedFiles(), QStringList());
            // A new folder may keep subfolders made for the files, but no file.
            for (const QString& entry : testsupport::describeTree(target()))
                EXPECT_EQ(entry, "dir");
        }
    }
}

TEST_F(InstallWorkerTest, UninstallUndoesEverythingInReverseAndRemovesTheWorkingData)
{
    // A full install, then product user data and working data of the game, to be removed by the
    // uninstall.
    ASSERT_EQ(runWorker(1, options(true, true, true, false, target())).finished, QList<bool>{true});
    const QString data = specialFolderPath(SpecialFolder::ProductData, false);
    testsupport::writeFile(data + "state.json", "{}");
    for (const char* file : {"Update/a.7z", "UpdateTemp/c1/patch.conf", "Game/bin/qmx_x64.exe", "log.txt",
                             "QMXLauncher.conf", "Session.conf"})
        testsupport::writeFile(target() + "/" + file, "x");
    // Cleared so the log checks see only the uninstall.
    testsupport::clearLog();

    // Jobs run in reverse install order, with the user-data job added first: fileCount()+5 steps,
    // with the entry last.
    const WorkerRun run = runWorker(0, options(true, true, true, true, target()));
    // The entry, by which the uninstall is found, goes last.
    const QStringList titles = QStringList{"Removing user data...", "Creating desktop links...",
                                           "Creating quick launch links...", "Creating start menu links..."}
        + repeated(kFiles, fileCount()) + QStringList{"Creating uninstall keys..."};
    EXPECT_EQ(run.progress, steps(titles) + QList<Progress>{kDone});
    EXPECT_EQ(run.finished, QList<bool>{true});
    EXPECT_TRUE(
        testsupport::logContains(QString("uninstall (%1/%1) Creating uninstall keys...").arg(fileCount() + 5)));

    // The file jobs are undone newest first, the reverse of launcherFileNames().
    QStringList reversed;
    for (const QString& name : launcherFileNames())
        reversed.prepend(target() + "/" + name);
    EXPECT_EQ(loggedPaths("CopyFileJob Rollback: "), reversed);
    EXPECT_EQ(loggedPaths("CreateShellLinkJob Rollback: "),
              QStringList({linkPath(kDesktop), linkPath(kQuickLaunch), linkPath(kStartMenu)}));

    EXPECT_FALSE(entryExists());
    EXPECT_FALSE(QFileInfo::exists(data));
    EXPECT_EQ(installedFiles(), QStringList());
    // What stays: the folder itself, its emptied subfolders and files of others.
    QStringList left = QDir(target()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    left.sort();
    // Session.conf is kept while the other working data written above is gone; the folders in
    // fileFolders() stay, emptied.
    EXPECT_EQ(left, QStringList{"Session.conf"} + fileFolders());
    EXPECT_TRUE(QDir(target() + "/platforms").isEmpty());

    // Once more, with everything already gone: still a success.
    const WorkerRun again = runWorker(0, options(true, true, true, true, target()));
    // A second uninstall finds everything gone and still succeeds.
    EXPECT_EQ(again.progress.last(), kDone);
    EXPECT_EQ(again.finished, QList<bool>{true});
}

// The player moved the game elsewhere and linked it back: the uninstall
// removes the link, not what it points to.
TEST_F(InstallWorkerTest, UninstallLeavesWhatALinkedFolderPointsTo)
{
    ASSERT_EQ(runWorker(1, options(false, false, false, false, target())).finished, QList<bool>{true});
    const QString elsewhere = testsupport::rootDir() + "/other disk/games";
    const QString kept = testsupport::writeFile(elsewhere + "/bin/qmx_x64.exe", "the moved game");
    // Game becomes a symlink to a folder on another path, holding the moved game.
    ASSERT_TRUE(QFile::link(elsewhere, target() + "/Game"));

    EXPECT_EQ(runWorker(0, options(false, false, false, false, target())).finished, QList<bool>{true});
    // The link itself no longer stands there, while the file it pointed to keeps its contents.
    EXPECT_FALSE(QFileInfo(target() + "/Game").isSymLink());
    EXPECT_EQ(testsupport::readFile(kept), "the moved game");
}

TEST_F(InstallWorkerTest, RefusesAnEmptyOrRelativePath)
{
    // A working directory and an uninstall entry that a refused run must not touch.
    const QString cwd = testsupport::rootDir() + "/cwd";
    // Files laid out like an installation in the working directory, which a relative path would
    // resolve against.
    for (const char* file : {"Game/qmx_x64.exe", "Update/a.7z", "log.txt", "QMXLauncher.exe"})
        testsupport::writeFile(cwd + "/" + file, "keep");
    // A full nine-value entry, which a refused run must neither replace nor delete.
    prepareEntry(9);
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd));

    // Empty, ".", relative and resource paths, for install and uninstall alike, all fail before
    // any job with the same message.
    const struct {
        int mode;
        QString path;
    } cases[] = {
        {0, ""}, {1, ""}, {0, "."}, {1, "."}, {0, "relative/dir"}, {1, "Install Dir"}, {0, ":/resources"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " \"" + c.path.toStdString() + "\"");
        testsupport::clearLog();
        const WorkerRun run = runWorker(c.mode, options(true, true, true, true, c.path));
        EXPECT_EQ(run.progress, QList<Progress>{kFailed});
        EXPECT_EQ(run.finished, QList<bool>{false});
        // The message quotes the path as given; only its start is matched, so an empty path works
        // too.
        EXPECT_TRUE(testsupport::logContains("InstallWorker failed: installation path is not absolute: \"" + c.path));
        for (const char* file : {"Game/qmx_x64.exe", "Update/a.7z", "log.txt", "QMXLauncher.exe"})
            EXPECT_EQ(testsupport::readFile(cwd + "/" + file), "keep") << file;
        EXPECT_EQ(storedEntry().size(), 9);
        EXPECT_FALSE(QFileInfo::exists(linkPath(kDesktop)));
    }
    QDir::setCurrent(previous);
}

// The folder is checked where the install runs, too: one that holds files
// of others (the home folder among them), or a file in place of a folder,
// gets nothing, and nothing is written for it: no shortcut, nor a folder to
// hold one.
TEST_F(InstallWorkerTest, RefusesAFolderThatIsNotItsOwn)
{
    const QString file = testsupport::writeFile(testsupport::rootDir() + "/a file", "mine");
    testsupport::writeFile(target() + "/notes.txt", "mine");
    testsupport::writeFile(testsupport::homeDir() + "/Documents/letter.txt", "mine");
    const QMap<QString, QString> home = testsupport::describeTree(testsupport::homeDir());
    // A target holding a stranger's notes.txt, a plain file, a path under that file, and the home
    // folder.
    for (const QString& path : {target(), file, file + "/Games", testsupport::homeDir()}) {
        SCOPED_TRACE(path.toStdString());
        testsupport::clearLog();
        const WorkerRun run = runWorker(1, options(true, false, true, false, path));
        EXPECT_EQ(run.progress, QList<Progress>{kFailed});
        EXPECT_EQ(run.finished, QList<bool>{false});
        // The path is reported as passed, quotes included.
        EXPECT_TRUE(testsupport::logContains("InstallWorker failed: not a folder to install into: \"" + path + "\""));
        EXPECT_EQ(installedFiles(), QStringList());
        EXPECT_EQ(testsupport::describeTree(testsupport::homeDir()), home);
        EXPECT_FALSE(entryExists());
    }
    EXPECT_EQ(testsupport::readFile(file), "mine");
}

TEST_F(InstallWorkerTest, LauncherFilesAreCopiedPastAFailure)
{
    // A self-update copy into a folder that does not exist yet.
    const QString copy = testsupport::rootDir() + "/Temp/qm_1a2b";
    QFile::remove(source() + "/platforms/libqxcb.so");
    // Unlike the worker, installLauncherFiles does not roll back: it copies the other files past
    // the failure and reports false.
    EXPECT_FALSE(installLauncherFiles(source(), copy));
    const QStringList criticals = testsupport::logLines().filter(QRegularExpression("^crit "));
    ASSERT_EQ(criticals.size(), 1);
    EXPECT_TRUE(criticals[0].endsWith(" AutoUpdate job failed: Installing files..."));
    for (const QString& name : launcherFileNames()) {
        const QByteArray expected = name == "platforms/libqxcb.so" ? QByteArray() : dummyContent(name);
        EXPECT_EQ(testsupport::readFile(copy + "/" + name), expected) << name.toStdString();
    }
    // The uninstall entry is written for the copy even though one file failed.
    EXPECT_EQ(storedEntry(), expectedEntry(copy, copy + "/QMXLauncher.exe"));

    testsupport::writeFile(source() + "/platforms/libqxcb.so", dummyContent("platforms/libqxcb.so"));
    EXPECT_TRUE(installLauncherFiles(source(), copy));
    EXPECT_EQ(testsupport::readFile(copy + "/platforms/libqxcb.so"), dummyContent("platforms/libqxcb.so"));

    // An empty directory would mean the file-system root.
    testsupport::clearLog();
    // Either directory empty is refused with one log line before anything is copied.
    EXPECT_FALSE(installLauncherFiles(source(), ""));
    EXPECT_FALSE(installLauncherFiles("", copy));
    EXPECT_TRUE(testsupport::logContains("installLauncherFiles failed: empty directory"));
}

// An installation of an earlier release, whose list of launcher files had
// others: a library of another version beside this one's, a plug-in, and a
// plug-in folder of its own. Its record names them, so the folder counts as
// the installation it is; an install or a self-update over it removes what
// the new list lacks, and the uninstall removes them all.
TEST_F(InstallWorkerTest, TheFilesOfAnEarlierListAreTheInstallationsOwn)
{
    // Names only an earlier list had: a library, a plug-in in a shared folder and a plug-in folder
    // of its own.
    const QStringList earlier = {"libicuuc.so.71", "platforms/libqwayland.so", "wayland-shell/libxdg-shell.so"};
    // The record lists the installation's file names one per line, each ending with a newline.
    const QString record = target() + "/QMXLauncher.files";
    const auto worker = [&](int mode) {
        return runWorker(mode, options(true, false, true, false, target())).finished == QList<bool>{true};
    };
    const struct {
        const char* what;
        std::function<bool()> run;
        bool removesAll;
    } cases[] = {
        {"an install over it", [&] { return worker(1); }, false},
        {"a self-update over it", [&] { return installLauncherFiles(source(), target()); }, false},
        {"its uninstall", [&] { return worker(0); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target()).removeRecursively();
        for (const QString& name : launcherFileNames() + earlier)
            testsupport::writeFile(target() + "/" + name, "older " + dummyContent(name));
        // Because the record names every file in the folder, examineTargetFolder accepts the
        // folder despite the unknown names.
        testsupport::writeFile(record, ((launcherFileNames() + earlier).join('\n') + '\n').toUtf8());
        EXPECT_EQ(examineTargetFolder(target()), TargetFolder::Usable);

        EXPECT_TRUE(c.run());
        for (const QString& name : earlier)
            EXPECT_FALSE(QFileInfo::exists(target() + "/" + name)) << name.toStdString();
        // The earlier list's own plug-in folder goes once emptied, unlike the shared platforms
        // folder.
        EXPECT_FALSE(QFileInfo::exists(target() + "/wayland-shell"));
        if (!c.removesAll) {
            EXPECT_EQ(installedFiles(), launcherFileNames());
            // The record is rewritten to list just the current files.
            EXPECT_EQ(testsupport::readFile(record), (launcherFileNames().join('\n') + '\n').toUtf8());
        } else {
            EXPECT_FALSE(QFileInfo::exists(record));
            QStringList left = QDir(target()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            left.sort();
            // The uninstall removes the record too, leaving only the emptied fileFolders().
            EXPECT_EQ(left, fileFolders());
        }
    }
}

// A path with ".." through a folder that does not exist yet names, once
// cleaned, the folder above it: that is the folder examined, written into
// and recorded, never a new one that the file system does not see.
TEST_F(InstallWorkerTest, APathIsCleanedBeforeItIsExamined)
{
    // "new/.." cleans to Games itself, which holds the player's notes and is refused.
    // "new/../QMX_EN/" cleans to Games/QMX_EN, and "//QMX_EN2/." to Games/QMX_EN2.
    const QString games = testsupport::rootDir() + "/Games";
    testsupport::writeFile(games + "/notes.txt", "the player's");
    const struct {
        QString path;
        QString folder; // empty: refused
    } cases[] = {
        {games + "/new/..", {}},
        {games + "/new/../QMX_EN/", games + "/QMX_EN"},
        {games + "//QMX_EN2/.", games + "/QMX_EN2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        testsupport::clearLog();
        const WorkerRun run = runWorker(1, options(true, false, false, false, c.path));
        EXPECT_EQ(run.finished, QList<bool>{!c.folder.isEmpty()});
        // Games/new is never made, and nothing lands directly in Games.
        EXPECT_FALSE(QFileInfo::exists(games + "/new"));
        EXPECT_FALSE(QFileInfo::exists(games + "/QMXLauncher.exe"));
        EXPECT_EQ(testsupport::readFile(games + "/notes.txt"), "the player's");
        if (c.folder.isEmpty()) {
            EXPECT_TRUE(testsupport::logContains("InstallWorker failed: not a folder to install into: \"" + games + "\""));
            continue;
        }
        EXPECT_TRUE(QFileInfo::exists(c.folder + "/QMXLauncher.exe"));
        EXPECT_EQ(storedEntry(), expectedEntry(c.folder, c.folder + "/QMXLauncher.exe"));
        // The shortcut, like the entry, points into the cleaned folder, not the path as given.
        EXPECT_EQ(platform::shellLinkTarget(linkPath(kStartMenu)), c.folder + "/QMXLauncher.exe");
    }
}

} // namespace
