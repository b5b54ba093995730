// The starting side of the self-update: a newer launcher in the manifest is
// downloaded, unpacked into "UpdateTemp/<id>" and started there with the
// hand-over arguments. The published launcher is the tests' stand-in, which
// records how it was started.

#include "tests/update/UpdateFixture.h"

#include "core/Paths.h"
#include "core/ProcessUtils.h"
#include "core/ProductInfo.h"
#include "tests/support/StandInLauncher.h"
#include "tests/support/TestEnvironment.h"
#include "update/AutoUpdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

namespace updatetest {
namespace {

using testsupport::appDir;
using testsupport::logContains;

const QString kId = "qmx_launcher_full_99.0.0";
const QString kName = kId + ".7z";

class LauncherUpdateTest : public UpdateJobTest
{
protected:
    void SetUp() override
    {
        UpdateJobTest::SetUp();
        m_launcherDir = testsupport::rootDir() + "/new launcher";
        m_launcherVersion = Version(99, 0, 0);
        testsupport::writeStandInLauncher(m_launcherDir + "/QMXLauncher.exe");
        testsupport::writeFile(m_launcherDir + "/libQt5Core.so.5", "a runtime file");
    }

    static QString installedExecutable() { return appDir() + "/QMXLauncher.exe"; }
    // Where the job unpacks the published launcher content.
    QString unpacked() const { return appDir() + "/UpdateTemp/" + m_release.launcherContents.first().id; }

    // A new file in place of the installed executable, as a copy or an
    // installer writes one.
    static void replaceInstalledExecutable(const QByteArray& content)
    {
        testsupport::writeFile(installedExecutable() + ".new", content);
        ASSERT_TRUE(QFile::remove(installedExecutable()));
        ASSERT_TRUE(QFile::rename(installedExecutable() + ".new", installedExecutable()));
    }
    // What the copy that a hand-over started does: the content's launcher
    // in place of the installed one, which then restarts as running.
    void copyPutsInPlace(const Version& running) const
    {
        replaceInstalledExecutable(testsupport::readFile(unpacked() + "/QMXLauncher.exe"));
        g_launcherProduct.version = running;
    }

    // A job of a new engine, as after a restart, that ends with expected
    // and hands over or not. A hand-over downloads the launcher content; a
    // job that updates the launcher, whatever its result, leaves the game
    // alone.
    void expectJobAfterRestart(int expected, bool handsOver)
    {
        const QString archive = m_release.launcherContents.first().name;
        QFile::remove(unpacked() + "/started.txt");
        testsupport::clearLog();
        AutoUpdate::destroyInstance();
        const QMap<QString, QString> game = testsupport::describeTree(gameDirPath());
        const int before = m_server->requests().size();
        const JobRecord job = runJob();
        EXPECT_EQ(job.result, expected);
        EXPECT_EQ(job.events.contains("exitAppToUpdate"), handsOver);
        EXPECT_EQ(testsupport::waitForStandInStart(unpacked(), handsOver ? 10000 : 300).started, handsOver);
        int archiveRequests = 0;
        const QList<QJsonObject> requests = m_server->requests();
        for (int i = before; i < requests.size(); ++i)
            archiveRequests += requests.at(i).value("path").toString().endsWith("/" + archive);
        EXPECT_EQ(archiveRequests > 0, handsOver);
        if (handsOver || expected != UpdateDone) {
            EXPECT_EQ(testsupport::describeTree(gameDirPath()), game);
        }
    }
};

TEST_F(LauncherUpdateTest, StartsTheNewCopyOrEndsWithTheStepsCode)
{
    const QString unpacked = appDir() + "/UpdateTemp/" + kId;
    const QString program = unpacked + "/QMXLauncher.exe";
    const QStringList arguments = {"--update", "--path", appFilePath(), "--pid", QString::number(currentProcessId())};
    const QString commandLine = program + " " + arguments.join(' ');
    const struct {
        const char* what;
        std::function<void()> setUp;
        int result;
        QString line;
    } cases[] = {
        {"the new copy is started", [] {}, UpdateDone, "Starting updater: " + commandLine},
        {"no content for this machine",
         [&] {
             m_release.launcherContents.first().platform = "linux";
             writeManifest();
         },
         ErrUpdateContentNotFound, "Launcher update content not found"},
        {"a content that is not newer than this launcher",
         [&] {
             m_release.launcherContents.first().versionTo = g_launcherProduct.version;
             writeManifest();
         },
         ErrUpdateContentNotFound,
         "Launcher update content is not newer: " + kName + " version: " + g_launcherProduct.version.toString()
             + " running: " + g_launcherProduct.version.toString()},
        {"a content older than this launcher",
         [&] {
             m_release.launcherContents.first().versionTo = Version(1, 0, 0);
             writeManifest();
         },
         ErrUpdateContentNotFound,
         "Launcher update content is not newer: " + kName + " version: 1.0.0 running: "
             + g_launcherProduct.version.toString()},
        {"the archive is not on the server", [&] { QFile::remove(m_server->root() + "/" + kName); },
         ErrUpdateDownloadFailed, "Launcher update content download failed: " + kName},
        {"the archive is not 7z", [&] { testsupport::writeFile(m_server->root() + "/" + kName, "not an archive"); },
         ErrUpdateFailedToUnpack,
         "Launcher update content unpack failed: " + kName + " at path " + appDir() + "/Update/" + kName
             + " to path " + appDir() + "/UpdateTemp/" + kId},
        {"the archive holds no launcher",
         [&] {
             const QString dir = testsupport::rootDir() + "/no launcher";
             testsupport::writeFile(dir + "/libQt5Core.so.5", "a runtime file");
             ASSERT_TRUE(publish::makeArchive(dir, m_server->root() + "/" + kName, 1));
         },
         ErrUpdateFailedToStart, "Updater failed to start: " + commandLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(appDir() + "/Update").removeRecursively();
        QDir(appDir() + "/UpdateTemp").removeRecursively();
        // A newer game too, which the job must leave alone.
        publish({Version(1, 2, 0)});
        c.setUp();
        testsupport::clearLog();

        const JobRecord job = runJob();
        EXPECT_EQ(job.result, c.result);
        EXPECT_TRUE(logContains(c.line)) << c.line.toStdString();
        EXPECT_TRUE(job.installed().isEmpty());
        EXPECT_TRUE(QDir(gameDirPath()).isEmpty());
        EXPECT_FALSE(logContains("Game version: "));
        if (c.result == ErrUpdateContentNotFound) {
            EXPECT_FALSE(QFileInfo::exists(appDir() + "/Update/" + kName)) << "nothing is downloaded";
        }
        if (c.result != UpdateDone) {
            EXPECT_FALSE(job.events.contains("exitAppToUpdate"));
            EXPECT_FALSE(testsupport::standInStart(unpacked).started);
            continue;
        }

        EXPECT_EQ(job.events.mid(job.events.size() - 2), QStringList({"exitAppToUpdate", "finish:0"}));
        EXPECT_TRUE(logContains("Launcher update unpacked: " + kName + " to " + appDir() + "/UpdateTemp/" + kId));
        EXPECT_TRUE(logContains("Exiting for self update"));
        const testsupport::StandInStart started = testsupport::waitForStandInStart(unpacked);
        ASSERT_TRUE(started.started) << "the new copy did not run";
        EXPECT_EQ(started.program, program);
        EXPECT_EQ(started.arguments, arguments);
        EXPECT_NE(started.pid, currentProcessId());
        // The new copy runs from there: it stays.
        EXPECT_TRUE(QFileInfo::exists(appDir() + "/UpdateTemp/" + kId + "/libQt5Core.so.5"));
    }
}

// A content whose launcher is not the version the manifest promises: the
// copy puts the content's launcher in place, and the launcher that restarts
// is still the old version. It does not hand over to that content again,
// also as a new engine after the restart, but a higher version is taken. A
// copy that did not replace the executable has brought nothing: that
// hand-over is tried again.
TEST_F(LauncherUpdateTest, AContentThatIsNotTheVersionItPromisesIsHandedOverOnce)
{
    const QString running = g_launcherProduct.version.toString();
    testsupport::writeFile(installedExecutable(), "the installed launcher");
    publish({Version(1, 2, 0)});

    {
        SCOPED_TRACE("the first hand-over");
        expectJobAfterRestart(UpdateDone, true);
    }
    {
        SCOPED_TRACE("a copy that replaced nothing: again");
        expectJobAfterRestart(UpdateDone, true);
    }
    copyPutsInPlace(g_launcherProduct.version);
    for (const char* what : {"the restarted launcher", "a retry"}) {
        SCOPED_TRACE(what);
        expectJobAfterRestart(ErrUpdateFailedToStart, false);
        const QStringList criticals = testsupport::logLines().filter(QRegularExpression("^crit "));
        ASSERT_EQ(criticals.size(), 1) << criticals.join('\n').toStdString();
        EXPECT_TRUE(criticals.first().endsWith("Launcher update did not bring the promised version: " + kName
                                               + " promised: 99.0.0 running: " + running))
            << criticals.first().toStdString();
    }
    {
        SCOPED_TRACE("a higher version");
        m_launcherVersion = Version(99, 0, 1);
        publish({Version(1, 2, 0)});
        expectJobAfterRestart(UpdateDone, true);
    }
}

// The note that stops a hand-over from looping stops nothing else: after a
// hand-over that brought the promised version, a launcher that the player
// puts back is replaced again; a content that the publisher rebuilt under a
// new id for a version that a hand-over did not bring is handed over to,
// and so is a content that an earlier launcher's note names only by its
// version. Each step is a job after a restart; the one after the promised
// launcher is in place updates the game or finds nothing more to do.
TEST_F(LauncherUpdateTest, AHandOverThatIsDoneOrBroughtNothingBlocksNoOther)
{
    const Version older = g_launcherProduct.version;
    const Version promised = m_launcherVersion;
    const auto putBackOlder = [&] {
        replaceInstalledExecutable("the installed launcher");
        g_launcherProduct.version = older;
    };
    // The launcher files rebuilt, published as another content of the same
    // version.
    const auto rebuild = [&] {
        testsupport::writeFile(m_launcherDir + "/QMXLauncher.exe",
                               testsupport::standInLauncherScript() + "# rebuilt\n");
        publish({Version(1, 2, 0)});
        publish::PublishedContent& content = m_release.launcherContents.first();
        const QString id = content.id + "_rebuilt";
        ASSERT_TRUE(QFile::rename(m_server->root() + "/" + content.name, m_server->root() + "/" + id + ".7z"));
        for (QString& url : content.httpUrls)
            url.replace(content.name, id + ".7z");
        content.id = id;
        content.name = id + ".7z";
        writeManifest();
    };
    struct Step
    {
        const char* what;
        std::function<void()> before;
        int result;
        bool handsOver;
    };
    const struct {
        const char* what;
        QList<Step> steps;
    } cases[] = {
        {"an older launcher put back",
         {{"the hand-over", [] {}, UpdateDone, true},
          {"the promised launcher", [&] { copyPutsInPlace(promised); }, UpdateDone, false},
          {"the older launcher put back", putBackOlder, UpdateDone, true},
          {"the promised launcher again", [&] { copyPutsInPlace(promised); }, UpdateUpToDate, false}}},
        {"a content rebuilt under a new id",
         {{"the hand-over", [] {}, UpdateDone, true},
          {"a launcher that is not the promised version", [&] { copyPutsInPlace(older); }, ErrUpdateFailedToStart,
           false},
          {"the rebuilt content", rebuild, UpdateDone, true},
          {"the promised launcher", [&] { copyPutsInPlace(promised); }, UpdateDone, false}}},
        // Such a note named the promised version and the installed file.
        {"the note of an earlier launcher",
         {{"the hand-over",
           [&] {
               testsupport::writeFile(appDir() + "/Update/.launcher-handover",
                                      R"({"promised": ")" + promised.toString().toUtf8()
                                          + R"(", "executable": "2049:1234"})");
           },
           UpdateDone, true},
          {"a launcher that is not the promised version", [&] { copyPutsInPlace(older); }, ErrUpdateFailedToStart,
           false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* dir : {"/Update", "/UpdateTemp", "/Game"})
            QDir(appDir() + dir).removeRecursively();
        setInstalledGameVersion(Version());
        g_launcherProduct.version = older;
        testsupport::writeStandInLauncher(m_launcherDir + "/QMXLauncher.exe");
        testsupport::writeFile(installedExecutable(), "the installed launcher");
        publish({Version(1, 2, 0)});
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            step.before();
            expectJobAfterRestart(step.result, step.handsOver);
            // The note lasts while the launcher is below the promise.
            EXPECT_EQ(QFileInfo::exists(appDir() + "/Update/.launcher-handover"),
                      g_launcherProduct.version < promised);
        }
        if (g_launcherProduct.version == promised) {
            EXPECT_EQ(installedGameVersion(), Version(1, 2, 0));
        }
    }
}

} // namespace
} // namespace updatetest
