/*
 * Tests Patch, which loads a patch.conf listing modified, added and removed files and applies it
 * to a game directory through a work directory. PatchSetup lays out Game, UpdateTemp/patch and
 * UpdateTemp/work under a base path. It writes the old game files, the jdiff deltas and the added
 * files, collects the JSON entries, and writes the config just before a run. The tests check the
 * resulting tree, the log lines and the progress reports. They cover success, failures found
 * before and during rebuilding, paths and links reaching outside, and fileHash's block-wise reads.
 */
#include "content/patch/Patch.h"
#include "platform/Sha1.h"
#include "tests/content/patch/PatchTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tools/jdiff-encode/JDiffEncoder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using namespace patchtest;

namespace {

// Every file below dir by relative path, with its content.
QMap<QString, QByteArray> snapshot(const QString& dir)
{
    QMap<QString, QByteArray> files;
    // Only files are listed, hidden ones included, so folders never appear; entries() below covers
    // them.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(dir).relativeFilePath(path), testsupport::readFile(path));
    }
    return files;
}

// A game directory, a patch directory and a work directory below base, and
// the "patch.conf" that is built up entry by entry.
class PatchSetup
{
public:
    // The game and patch folders are created but work is not; the run must create it, and some
    // tests check that it stays absent.
    explicit PatchSetup(const QString& base)
        : game(base + "/Game"), patch(base + "/UpdateTemp/patch"), work(base + "/UpdateTemp/work")
    {
        QDir().mkpath(game);
        QDir().mkpath(patch);
    }

    QString gameFile(const QString& path, const QByteArray& content) const
    {
        return testsupport::writeFile(game + "/" + path, content);
    }

    // The game file holds old; the delta rebuilds new from it.
    void modify(const QString& path, const QByteArray& old, const QByteArray& neu)
    {
        gameFile(path, old);
        // The delta is jdiff's encoding from old to new, stored in the patch folder under the same
        // relative path.
        testsupport::writeFile(patch + "/" + path, jdiff::encode(old, neu));
        // size is the rebuilt length; the digests are those of the old and new content.
        modified.append(QJsonObject{
            {"path", path}, {"sha1_old", sha1(old)}, {"sha1_new", sha1(neu)}, {"size", qint64(neu.size())}});
    }

    void add(const QString& path, const QByteArray& content)
    {
        // An added file sits in the patch folder under its path; the entry holds only the path.
        testsupport::writeFile(patch + "/" + path, content);
        added.append(QJsonObject{{"path", path}});
    }

    // remove only lists the path; any game file to be removed is written separately.
    void remove(const QString& path) { removed.append(QJsonObject{{"path", path}}); }

    void writeConfig() const
    {
        // The three lists go under "patch", beside "version_from".
        const QJsonObject lists{{"modified", modified}, {"added", added}, {"removed", removed}};
        testsupport::writeFile(patch + "/patch.conf",
                               QJsonDocument(QJsonObject{{"version_from", "1.0.0"}, {"patch", lists}}).toJson());
    }

    bool apply(IPatchProgress* listener) const
    {
        // The config is written from the current lists on each call, so changes made to them
        // before apply count.
        writeConfig();
        Patch run(listener);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions
        // returning void.
        EXPECT_TRUE(run.load(patch));
        return run.apply(game, work);
    }

    const QString game;
    const QString patch;
    const QString work;
    QJsonArray modified;
    QJsonArray added;
    QJsonArray removed;
};

TEST(PatchApply, BringsAGameDirectoryToTheNextVersion)
{
    const QByteArray exeOld = randomBytes(20000, 1);
    QByteArray exeNew = exeOld;
    // Replaces 300 bytes at offset 5000 with 500 new ones, so the executable grows from 20000 to
    // 20200 bytes.
    exeNew.replace(5000, 300, randomBytes(500, 2));
    const QByteArray levelOld = randomBytes(9000, 3);
    // Drops 100 bytes at offset 4000 and inserts 8, giving 8908 bytes.
    const QByteArray levelNew = levelOld.left(4000) + "inserted" + levelOld.mid(4100);
    const QByteArray same = "already the new version";

    struct Mode {
        const char* name;
        bool listen;
        bool workElsewhere;
    };
    QVector<Mode> modes = {{"with a listener", true, false}, {"without a listener", false, false}};
    // Where this machine has a second file system at hand, the work
    // directory goes there: files then move across by copying.
    const QString shm = "/dev/shm";
    // The third mode is added only when /dev/shm exists on a device other than the test root's.
    if (QFileInfo(shm).isDir() && QStorageInfo(shm).device() != QStorageInfo(testsupport::rootDir()).device())
        modes.append({"work directory on another file system", true, true});

    int run = 0;
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        PatchSetup setup(testsupport::rootDir() + QString("/run%1").arg(run++));
        // Made in every mode but used only by the third; it is removed when it goes out of scope.
        QTemporaryDir otherFileSystem(shm + "/patch-test-XXXXXX");
        const QString work = mode.workElsewhere ? otherFileSystem.path() + "/work" : setup.work;

        setup.modify("bin/game.exe", exeOld, exeNew);
        setup.modify("data/level.dat", levelOld, levelNew);
        // The entry says same.dat goes from "the old version", but the next line gives the game
        // file the new content already. The run must notice the match and log it rather than fail.
        setup.modify("data/same.dat", "the old version", same);
        setup.gameFile("data/same.dat", same);
        setup.add("readme.txt", "new readme");
        setup.add("new/dir/file.bin", randomBytes(3000, 4));
        setup.remove("old.txt");
        // gone.txt is not in the game; its removal fails and is logged, yet the run still
        // succeeds.
        setup.remove("gone.txt");
        // readme.txt already exists, so the addition replaces it.
        setup.gameFile("readme.txt", "old readme");
        setup.gameFile("old.txt", "obsolete");
        QFile::setPermissions(setup.game + "/bin/game.exe", QFile::permissions(setup.game + "/bin/game.exe")
                                                                  | QFile::ExeOwner | QFile::ExeGroup);
        // A second name for the old file: it keeps the old content when the
        // rebuilt file replaces the name instead of being written into it.
        ASSERT_EQ(::link(QFile::encodeName(setup.game + "/bin/game.exe").constData(),
                         QFile::encodeName(setup.game + "/game.exe.link").constData()),
                  0);

        // The total the run must report: the current game file and the delta of each modified
        // entry, then every rebuilt size, plus the added files (10 bytes of "new readme" and 3000
        // random ones).
        qint64 total = 0;
        for (const char* path : {"bin/game.exe", "data/level.dat", "data/same.dat"})
            total += QFileInfo(setup.game + "/" + path).size() + QFileInfo(setup.patch + "/" + path).size();
        total += exeNew.size() + levelNew.size() + same.size() + 10 + 3000;

        testsupport::clearLog();
        setup.writeConfig();
        PatchProgressRecorder progress;
        Patch patch(mode.listen ? &progress : nullptr);
        ASSERT_TRUE(patch.load(setup.patch));
        ASSERT_TRUE(patch.apply(setup.game, work));

        const QMap<QString, QByteArray> expected{
            {"bin/game.exe", exeNew},
            {"data/level.dat", levelNew},
            {"data/same.dat", same},
            {"readme.txt", "new readme"},
            {"new/dir/file.bin", randomBytes(3000, 4)},
            {"game.exe.link", exeOld},
        };
        // game.exe.link still holds exeOld, so the rebuilt executable replaced the name and was
        // not written into the old file.
        EXPECT_EQ(snapshot(setup.game), expected);
        EXPECT_TRUE(QFile::permissions(setup.game + "/bin/game.exe").testFlag(QFile::ExeOwner));
        EXPECT_TRUE(snapshot(work).isEmpty()); // rebuilt files moved out
        // The added file was moved out of the patch folder, not copied.
        EXPECT_FALSE(QFile::exists(setup.patch + "/readme.txt"));

        const QString G = setup.game + "/data/level.dat";
        const QString D = setup.patch + "/data/level.dat";
        const QString W = work + "/data/level.dat";
        const QString sameHash = sha1(same);
        // The first log line is at debug level.
        EXPECT_TRUE(testsupport::logLines().value(0).startsWith("debg"));
        for (const QString& line : QStringList{
                 "applying patch to ",
                 "patch apply old hash match new hash for: data/same.dat actual: " + sameHash + " new: " + sameHash,
                 "patch apply success:  orig: " + G + " patch:" + D + " work: " + W,
                 "patch apply add file: " + setup.game + "/new/dir/file.bin",
                 "patch apply remove obsolete file: " + setup.game + "/old.txt",
             })
            EXPECT_TRUE(testsupport::logContains(line)) << line.toStdString();
        // The failed removal of the missing gone.txt is logged.
        EXPECT_TRUE(testsupport::logContains("patch apply failed to remove obsolete file: " + setup.game + "/gone.txt"));

        if (mode.listen) {
            ASSERT_FALSE(progress.reports.isEmpty());
            qint64 last = 0;
            // Reports never go back, always carry the same total, and end at total of total.
            for (const Report& r : progress.reports) {
                EXPECT_GE(r.first, last);
                EXPECT_EQ(r.second, total);
                last = r.first;
            }
            EXPECT_EQ(progress.reports.last(), Report(total, total));
        }
    }
}

TEST(PatchApply, AnEmptyPatchTouchesNothing)
{
    PatchSetup setup(testsupport::rootDir());
    setup.gameFile("a.txt", "a");
    PatchProgressRecorder progress;
    EXPECT_TRUE(setup.apply(&progress));
    // With no entries there is not one progress report.
    EXPECT_TRUE(progress.reports.isEmpty());
    // The opening line is the only one logged.
    EXPECT_EQ(testsupport::logLines().size(), 1);
    EXPECT_TRUE(testsupport::logContains("applying patch to "));
}

// A game file that is not the one the patch was made for is found before
// anything is written: the files before it in the list stay as they were,
// and the run says why it failed.
TEST(PatchApply, FailuresLeaveTheGameFileWhole)
{
    const QByteArray old = randomBytes(6000, 5);
    const QByteArray neu = old.left(3000) + randomBytes(100, 6) + old.mid(3000);
    const QByteArray firstOld = randomBytes(3000, 9);
    const QByteArray firstNew = firstOld + "rebuilt";
    // gameDiffers is expected only when a.dat's old side does not match, including an upper-case
    // sha1_old, since digests are compared as written. New-side and delta failures happen while
    // rebuilding, after 0.dat has been rebuilt, and leave a.dat as it was.
    const struct {
        const char* name;
        std::function<void(PatchSetup&, QJsonObject&)> change;
        std::function<QString(const PatchSetup&)> logLine;
        QByteArray gameContent; // of a.dat afterwards; null: missing
        bool gameDiffers;
        bool firstRebuilt; // the entry before a.dat
    } cases[] = {
        {"old hash mismatch",
         [](PatchSetup& s, QJsonObject&) { s.gameFile("a.dat", "changed by the player"); },
         [](const PatchSetup&) {
             return "patch apply old hash mismatch for: a.dat actual: " + sha1("changed by the player")
                    + " excpected: ";
         },
         "changed by the player", true, false},
        {"game file missing",
         [](PatchSetup& s, QJsonObject&) { QFile::remove(s.game + "/a.dat"); },
         [](const PatchSetup&) { return QString("patch apply old hash mismatch for: a.dat actual:  excpected: "); },
         QByteArray(), true, false},
        {"game file missing, and no new digest to compare with",
         [](PatchSetup& s, QJsonObject& entry) {
             QFile::remove(s.game + "/a.dat");
             // Without sha1_new, the log line names sha1_old as the expected digest.
             entry.remove("sha1_new");
         },
         [old](const PatchSetup&) { return "patch apply old hash mismatch for: a.dat actual:  excpected: " + sha1(old); },
         QByteArray(), true, false},
        {"upper-case digest",
         [](PatchSetup&, QJsonObject& entry) { entry["sha1_old"] = entry["sha1_old"].toString().toUpper(); },
         [old](const PatchSetup&) { return "patch apply old hash mismatch for: a.dat actual: " + sha1(old); },
         old, true, false},
        {"new hash mismatch",
         [](PatchSetup&, QJsonObject& entry) { entry["sha1_new"] = QString(40, '0'); },
         [neu](const PatchSetup&) {
             return "patch apply new hash mismatch for: a.dat actual: " + sha1(neu) + " excpected: " + QString(40, '0');
         },
         old, false, true},
        {"corrupt delta",
         [](PatchSetup& s, QJsonObject&) { testsupport::writeFile(s.patch + "/a.dat", patchtest::bytes({0xA7})); },
         [](const PatchSetup& s) {
             return "patch apply failed: code: 20 orig: " + s.game + "/a.dat patch: " + s.patch
                    + "/a.dat temp: " + s.work + "/a.dat";
         },
         old, false, true},
        {"work directory cannot be made",
         [](PatchSetup& s, QJsonObject&) { testsupport::writeFile(s.work, "a file where the folder goes"); },
         [](const PatchSetup& s) { return "patch apply failed to create temp file: " + s.work + "/0.dat"; },
         old, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PatchSetup setup(testsupport::rootDir() + "/" + c.name);
        // 0.dat comes before a.dat, so its content shows whether a.dat's problem was found before
        // anything was written.
        setup.modify("0.dat", firstOld, firstNew);
        setup.modify("a.dat", old, neu);
        // The array element is copied out as an object, changed, and stored back.
        QJsonObject entry = setup.modified[1].toObject();
        c.change(setup, entry);
        setup.modified[1] = entry;
        testsupport::clearLog();
        setup.writeConfig();
        Patch patch(nullptr);
        ASSERT_TRUE(patch.load(setup.patch));
        EXPECT_FALSE(patch.apply(setup.game, setup.work));
        EXPECT_EQ(patch.gameDiffers(), c.gameDiffers);
        EXPECT_TRUE(testsupport::logContains(c.logLine(setup))) << c.logLine(setup).toStdString();
        QFile game(setup.game + "/a.dat");
        // A missing a.dat reads as a null array, matching cases whose gameContent is QByteArray().
        EXPECT_EQ(game.exists() ? testsupport::readFile(game.fileName()) : QByteArray(), c.gameContent);
        EXPECT_EQ(testsupport::readFile(setup.game + "/0.dat"), c.firstRebuilt ? firstNew : firstOld);
    }
}

// Every entry of the game directory: "dir" for a folder, else the content.
QMap<QString, QByteArray> entries(const QString& dir)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Unlike snapshot, folders appear as "dir", so folders left or removed can be compared.
        found.insert(QDir(dir).relativeFilePath(path), it.fileInfo().isDir() ? "dir" : testsupport::readFile(path));
    }
    return found;
}

TEST(PatchApply, RemovalsMakeRoomAndTakeTheFoldersTheyEmpty)
{
    const struct {
        const char* name;
        std::function<void(PatchSetup&)> build;
        bool applied;
        QMap<QString, QByteArray> after;
    } cases[] = {
        {"a file becomes a folder",
         [](PatchSetup& s) {
             s.gameFile("data", "a file");
             s.add("data/x", "x");
             // Removing the file data makes room for the folder that data/x needs.
             s.remove("data");
         },
         true, {{"data", "dir"}, {"data/x", "x"}}},
        {"a folder becomes a file",
         [](PatchSetup& s) {
             s.gameFile("data/a", "a");
             s.gameFile("data/sub/b", "b");
             // Removing both files empties data/sub and then data; both folders go, so data can
             // become a file.
             s.add("data", "a file now");
             s.remove("data/a");
             s.remove("data/sub/b");
         },
         true, {{"data", "a file now"}}},
        {"removals empty nested folders",
         [](PatchSetup& s) {
             s.gameFile("a/b/c.txt", "c");
             s.gameFile("keep.txt", "keep");
             // Removing c.txt empties b and then a; both folders go, while keep.txt stays.
             s.remove("a/b/c.txt");
         },
         true, {{"keep.txt", "keep"}}},
        {"a folder that holds the player's file stays",
         [](PatchSetup& s) {
             s.gameFile("a/b/c.txt", "c");
             s.gameFile("a/mine.txt", "mine");
             // a still holds mine.txt after the removal, so only b goes.
             s.remove("a/b/c.txt");
         },
         true, {{"a", "dir"}, {"a/mine.txt", "mine"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PatchSetup setup(testsupport::rootDir() + "/" + c.name);
        c.build(setup);
        EXPECT_EQ(setup.apply(nullptr), c.applied);
        EXPECT_EQ(entries(setup.game), c.after);
    }
}

TEST(PatchApply, ADeltaStopsAtTheDeclaredSize)
{
    const QByteArray old = randomBytes(6000, 7);
    const QByteArray neu = old + randomBytes(20000, 8);
    // 26000 bytes.
    const qint64 exact = neu.size();
    // A numeric string counts as a number. A missing, non-numeric or negative size sets no limit,
    // and the rebuild completes.
    const struct {
        const char* name;
        QJsonValue size; // undefined: no "size"
        bool applied;
    } cases[] = {
        {"the size of the rebuilt file", exact, true},
        {"one byte less", exact - 1, false},
        {"one byte less, as a string", QString::number(exact - 1), false},
        {"far less", 100, false},
        {"no size", QJsonValue(QJsonValue::Undefined), true},
        {"a size that is no number", "big", true},
        {"a negative size", -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PatchSetup setup(testsupport::rootDir() + "/" + c.name);
        setup.modify("a.dat", old, neu);
        QJsonObject entry = setup.modified[0].toObject();
        if (c.size.isUndefined())
            entry.remove("size");
        else
            entry["size"] = c.size;
        setup.modified[0] = entry;
        testsupport::clearLog();
        EXPECT_EQ(setup.apply(nullptr), c.applied);
        EXPECT_EQ(testsupport::readFile(setup.game + "/a.dat"), c.applied ? neu : old);
        if (c.applied)
            continue;
        // Stopped there, not once the whole file was written.
        const qint64 declared = entry["size"].toVariant().toLongLong();
        // The work file did not grow past the declared size: the rebuild stopped there.
        EXPECT_LE(QFileInfo(setup.work + "/a.dat").size(), declared);
        const QString line = "patch apply failed: code: 21 orig: " + setup.game + "/a.dat patch: " + setup.patch
                             + "/a.dat temp: " + setup.work + "/a.dat";
        EXPECT_TRUE(testsupport::logContains(line)) << line.toStdString();
    }
}

// An addition whose place is kept once the removals are done (by the
// player's entry, or by one the patch does not know of) is found before
// anything is written, as a game file that differs is: the run fails with a
// line that names the path and what stands in its way.
TEST(PatchApply, AnAdditionThatCannotBePlacedWritesNothing)
{
    // The folder "data", whose file "a" the patch removes, becomes a file;
    // stays puts what is left there.
    const auto dataBecomesAFile = [](std::function<void(PatchSetup&)> stays) {
        // The player's or launcher's leftover goes in before the entries, so data still holds it
        // once data/a is removed.
        return [stays](PatchSetup& s) {
            s.gameFile("data/a", "a");
            stays(s);
            s.add("data", "a file now");
            s.remove("data/a");
        };
    };
    const struct {
        const char* name;
        std::function<void(PatchSetup&)> build;
        QSet<QString> installed; // the launcher's entries of the game
        const char* line; // after "patch apply cannot place: "
    } cases[] = {
        {"the player's file in a folder that becomes a file",
         dataBecomesAFile([](PatchSetup& s) { s.gameFile("data/sub/mine", "mine"); }), {"data", "data/a"},
         "data: the player's file data/sub/mine keeps a folder where the file must be"},
        {"the player's empty folder in a folder that becomes a file",
         dataBecomesAFile([](PatchSetup& s) { QDir().mkpath(s.game + "/data/empty"); }), {"data", "data/a"},
         "data: the player's folder data/empty keeps a folder where the file must be"},
        {"a file of the launcher's that the patch does not remove",
         dataBecomesAFile([](PatchSetup& s) { s.gameFile("data/stale", "stale"); }), {"data", "data/a", "data/stale"},
         "data: the launcher's file data/stale keeps a folder where the file must be"},
        {"the player's folder where a file goes",
         [](PatchSetup& s) {
             QDir().mkpath(s.game + "/data");
             s.add("data", "a file now");
         },
         {}, "data: the player's folder data stands where the file must be"},
        {"the player's file where a folder goes",
         [](PatchSetup& s) {
             s.gameFile("maps/new", "mine");
             s.add("maps/new/east.map", "east");
         },
         {"maps"}, "maps/new/east.map: the player's file maps/new stands where a folder must be"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PatchSetup setup(testsupport::rootDir() + "/" + c.name);
        // Entries that could be handled, before and after the blocked one.
        setup.modify("exe", "old exe", "new exe");
        setup.add("a-first.txt", "first");
        setup.remove("obsolete.txt");
        setup.gameFile("obsolete.txt", "obsolete");
        c.build(setup);
        setup.add("z-last.txt", "last");
        setup.writeConfig();
        const QMap<QString, QByteArray> before = entries(setup.game);
        testsupport::clearLog();

        Patch patch(nullptr);
        // The installed set tells the launcher's entries from the player's, and the log line names
        // which is in the way.
        patch.setInstalledEntries(c.installed);
        ASSERT_TRUE(patch.load(setup.patch));
        EXPECT_FALSE(patch.apply(setup.game, setup.work));
        EXPECT_TRUE(patch.gameDiffers());
        // The whole game, folders included, is as before: not even the entries before the blocked
        // one were carried out.
        EXPECT_EQ(entries(setup.game), before);
        // The first addition still sits in the patch folder, unmoved.
        EXPECT_TRUE(QFile::exists(setup.patch + "/a-first.txt"));
        const QStringList critical = testsupport::criticalLogLines();
        ASSERT_EQ(critical.size(), 1) << critical.join('\n').toStdString();
        EXPECT_TRUE(critical.first().endsWith(QString("patch apply cannot place: ") + c.line))
            << critical.first().toStdString();
    }
}

// A link in the game or work directory may point anywhere (the player's,
// or one an earlier archive brought in that points back up): no entry may
// read, write or delete through it, and no link is moved into the game.
TEST(PatchApply, NeverActsThroughALink)
{
    const struct {
        const char* name;
        std::function<void(PatchSetup&, const QString& outside)> build;
        const char* logLine;
    } cases[] = {
        {"modified through a game folder link",
         [](PatchSetup& s, const QString& outside) {
             // The old content matches outside/f.dat, so a digest check alone would pass through
             // the link.
             s.modify("lnk/f.dat", "outside f", "rewritten");
             QFile::remove(s.game + "/lnk/f.dat");
             QDir(s.game + "/lnk").removeRecursively();
             QFile::link(outside, s.game + "/lnk");
         },
         "patch apply invalid path: lnk/f.dat (lnk in the game folder is a link, which is never followed)"},
        {"added through a game folder link",
         [](PatchSetup& s, const QString& outside) {
             s.add("lnk/g.dat", "planted");
             QFile::link(outside, s.game + "/lnk");
         },
         "patch apply invalid path: lnk/g.dat (lnk in the game folder is a link, which is never followed)"},
        {"removed through a folder link that points back up",
         [](PatchSetup& s, const QString&) {
             QDir().mkpath(s.game + "/a");
             // A relative link inside a that points two levels up, out of the game folder.
             QFile::link("../..", s.game + "/a/up");
             s.remove("a/up/outside/h.dat");
         },
         "patch apply invalid path: a/up/outside/h.dat (a/up in the game folder is a link, which is never followed)"},
        {"modified through a work folder link",
         [](PatchSetup& s, const QString& outside) {
             s.modify("w/f.dat", "old", "new");
             QDir().mkpath(s.work);
             // The link is in the work folder, where the rebuilt file would be written.
             QFile::link(outside, s.work + "/w");
         },
         "patch apply invalid path: w/f.dat (w in the work folder is a link, which is never followed)"},
        {"an added link",
         [](PatchSetup& s, const QString&) {
             s.add("real.dat", "real");
             // The added list now names only l.dat, which in the patch folder is a link to
             // real.dat.
             s.added = QJsonArray{QJsonObject{{"path", "l.dat"}}};
             QFile::link("real.dat", s.patch + "/l.dat");
         },
         "patch apply failed to add file: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = testsupport::rootDir() + "/" + c.name;
        PatchSetup setup(base + "/app");
        const QString outside = base + "/outside";
        testsupport::writeFile(outside + "/f.dat", "outside f");
        testsupport::writeFile(outside + "/h.dat", "outside h");
        c.build(setup, outside);
        // The run must leave outside's files and their content as they are here.
        const QMap<QString, QByteArray> before = snapshot(outside);

        testsupport::clearLog();
        EXPECT_FALSE(setup.apply(nullptr));
        EXPECT_TRUE(testsupport::logContains(c.logLine)) << c.logLine;
        EXPECT_EQ(snapshot(outside), before);
        // No link reaches the game folder.
        EXPECT_FALSE(QFileInfo(setup.game + "/l.dat").isSymLink());
    }
}

// "size" is the publisher's word: sizes that would overflow the run's total
// keep the progress within its range.
TEST(PatchApply, HugeDeclaredSizesKeepTheProgressInRange)
{
    PatchSetup setup(testsupport::rootDir());
    for (const char* path : {"a.dat", "b.dat", "c.dat"}) {
        setup.modify(path, "old", "new");
        // Each game file already holds the new content, matching sha1_new, so only the declared
        // sizes feed the progress.
        setup.gameFile(path, "new");
    }
    // Two sizes near the qint64 maximum, whose sum overflows it, and a negative one.
    const QJsonValue sizes[] = {QString("9000000000000000000"), QString("9000000000000000000"), qint64(-5)};
    for (int i = 0; i < 3; ++i) {
        QJsonObject entry = setup.modified[i].toObject();
        entry["size"] = sizes[i];
        setup.modified[i] = entry;
    }
    PatchProgressRecorder progress;
    EXPECT_TRUE(setup.apply(&progress));
    ASSERT_FALSE(progress.reports.isEmpty());
    qint64 last = 0;
    // Reports never go back and never pass their total.
    for (const Report& r : progress.reports) {
        EXPECT_GE(r.first, last);
        EXPECT_LE(r.first, r.second);
        last = r.first;
    }
}

TEST(PatchApply, RefusesEntriesBeforeTouchingAnyFile)
{
    // Paths that are empty, name the folder itself, climb out, are absolute, or climb even when
    // they end inside, as a/../b.txt does.
    const QString attacks[] = {"", ".", "./", "../outside.txt", "/etc/hostname", "a/../../outside.txt",
                               "a/../b.txt", "data/../../../outside.txt"};
    const char* lists[] = {"modified", "added", "removed"};
    int run = 0;
    auto check = [&](const char* list, const QJsonValue& bad, const QString& what) {
        SCOPED_TRACE(QString("%1 entry %2").arg(list, what).toStdString());
        const QString base = testsupport::rootDir() + QString("/run%1").arg(run++);
        PatchSetup setup(base + "/app");
        // A valid entry of each kind comes first; none of them may happen.
        setup.modify("a.dat", "old", "new");
        setup.add("b.dat", "added");
        setup.remove("c.dat");
        setup.gameFile("c.dat", "to remove");
        // Files named outside.txt above the patch and game folders hold "outside", whose digest
        // the bad entries give as sha1_old, so a digest check would not stop them.
        const QString outside = testsupport::writeFile(base + "/app/UpdateTemp/outside.txt", "outside");
        testsupport::writeFile(base + "/app/outside.txt", "outside");
        // The bad entry goes last in the list chosen by name, after the valid ones.
        QJsonArray& array = QString(list) == "modified" ? setup.modified
                            : QString(list) == "added"  ? setup.added
                                                        : setup.removed;
        array.append(bad);
        setup.writeConfig();
        // The whole base, patch, game and outside files included, must stay unchanged.
        const QMap<QString, QByteArray> before = snapshot(base);

        PatchProgressRecorder progress;
        EXPECT_FALSE(setup.apply(&progress));
        EXPECT_EQ(snapshot(base), before);
        EXPECT_TRUE(progress.reports.isEmpty());
        // The work folder is never created.
        EXPECT_FALSE(QFileInfo::exists(setup.work));
    };
    for (const char* list : lists) {
        // Entries that are not an object with a path are refused as well.
        check(list, QJsonValue(3), "a number");
        check(list, QJsonObject(), "an empty object");
        for (const QString& path : attacks) {
            check(list, QJsonObject{{"path", path}, {"sha1_old", sha1("outside")}, {"sha1_new", sha1("x")}},
                  "\"" + path + "\"");
            EXPECT_TRUE(testsupport::logContains("patch apply invalid path: " + path));
        }
    }
}

// Sizes around the block that fileHash reads and reports by, with the
// digests of bytes 0, 1, ..., 250, 0, 1, ... as sha1sum gives them.
TEST(PatchApply, FileHashReadsInBlocks)
{
    constexpr int Block = int(platform::Sha1::BlockSize);
    ASSERT_EQ(Block, 1 << 20);
    const struct {
        int size;
        const char* digest;
        int reports;
    } cases[] = {
        {0, "da39a3ee5e6b4b0d3255bfef95601890afd80709", 0},
        {1, "5ba93c9db0cff93f52b521d7420e43f6eda2784f", 1},
        {Block - 1, "36df010095f6ce6255efb0845c915b992d257a02", 1},
        {Block, "c2fc4cb20f1301a6b0dd211c19e69a13925dbe40", 1},
        {Block + 1, "ffbc30b06f6bd51da52f9640804c9d0c4f6e2af2", 2},
    };
    PatchProgressRecorder progress;
    Patch patch(&progress);
    // One Patch hashes every case, and its progress count carries across fileHash calls, so each
    // case's last report must equal the running sum of sizes.
    qint64 done = 0;
    for (const auto& c : cases) {
        QByteArray content(c.size, Qt::Uninitialized);
        for (int i = 0; i < c.size; ++i)
            content[i] = char(i % 251);
        const QString path = testsupport::writeFile(testsupport::rootDir() + QString("/f%1").arg(c.size), content);
        progress.reports.clear();
        EXPECT_EQ(patch.fileHash(path, QCryptographicHash::Sha1), c.digest) << c.size;
        // One report per block read: none for an empty file, two for one byte past a block.
        EXPECT_EQ(progress.reports.size(), c.reports) << c.size;
        done += c.size;
        if (c.reports > 0) {
            EXPECT_EQ(progress.reports.last().first, done) << c.size;
        }
        // Sha1::hash over the same bytes gives the same digest.
        EXPECT_EQ(platform::Sha1::hash(content).toHex(), c.digest) << c.size;
    }
    progress.reports.clear();
    // A missing file hashes to an empty text and reports nothing.
    EXPECT_EQ(patch.fileHash(testsupport::rootDir() + "/missing", QCryptographicHash::Sha1), "");
    EXPECT_TRUE(progress.reports.isEmpty());
    const QByteArray other = randomBytes(5000, 5000);
    // The MD5 path is checked against QCryptographicHash.
    EXPECT_EQ(Patch(nullptr).fileHash(testsupport::writeFile(testsupport::rootDir() + "/other", other),
                                      QCryptographicHash::Md5),
              QString::fromLatin1(QCryptographicHash::hash(other, QCryptographicHash::Md5).toHex()));
}

// A file that opens but cannot be read has no digest, whatever the
// algorithm: not that of the bytes before the failed read.
TEST(PatchApply, FileHashOfAFileThatCannotBeReadIsEmpty)
{
    // Reading the process's own memory at address 0 fails (EIO).
    const QString unreadable = "/proc/self/mem";
    QFile probe(unreadable);
    char byte = 0;
    // Skipped where /proc/self/mem does not open, or a read at its start succeeds.
    if (!probe.open(QIODevice::ReadOnly) || probe.read(&byte, 1) != -1)
        GTEST_SKIP() << "no file here opens and then fails to read";
    // Both the SHA-1 and the MD5 path must return empty.
    for (const auto algorithm : {QCryptographicHash::Sha1, QCryptographicHash::Md5}) {
        EXPECT_EQ(Patch(nullptr).fileHash(unreadable, algorithm), "") << int(algorithm);
    }
}

TEST(PatchApply, LoadKeepsTheDirectoryOfTheLastGoodConfig)
{
    PatchSetup setup(testsupport::rootDir());
    setup.add("b.dat", "added");
    setup.writeConfig();
    Patch patch(nullptr);
    ASSERT_TRUE(patch.load(setup.patch));
    // A folder without patch.conf fails to load, and the failure is logged.
    EXPECT_FALSE(patch.load(testsupport::rootDir() + "/elsewhere"));
    EXPECT_TRUE(testsupport::logContains("PatchConfig failed to open: " + testsupport::rootDir()
                                         + "/elsewhere/patch.conf"));
    // The config from the first load stays in place.
    EXPECT_EQ(patch.config().versionFrom(), Version(1, 0, 0));
    // The run takes b.dat from the first load's patch folder.
    EXPECT_TRUE(patch.apply(setup.game, setup.work));
    EXPECT_EQ(testsupport::readFile(setup.game + "/b.dat"), "added");
}

} // namespace
