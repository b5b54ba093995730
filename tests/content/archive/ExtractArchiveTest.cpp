/*
 * Tests unpackArchive, listArchive and removeUnpackLeftovers against 7z archives that the pack and
 * sevenZip helpers build from trees written under the test root. Most tests pack a source tree,
 * unpack it into a destination and compare describeTree of both. Failure tests instead check that
 * the call returns false, that exactly the expected log line appears, and that no ".unpack-"
 * temporary stays behind. The Unpack fixture supplies paths, a mixed tree and the temporaries
 * scan. RecordingSink collects progress calls, which may arrive from several threads.
 */
#include "content/archive/ExtractArchive.h"
#include "tests/content/archive/ArchiveTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

using namespace archivetest;
using testsupport::describeTree;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

class Unpack : public ::testing::Test
{
protected:
    QString path(const QString& relative) const { return testsupport::rootDir() + "/" + relative; }

    // A small tree with an x86 executable (the branch filters have code to
    // change), incompressible data, text, an executable script and empty
    // entries.
    void writeMixedTree(const QString& dir)
    {
        // Copies the host's /usr/bin/true, so the tree holds real machine code for the branch
        // filters to change; the test assumes that file exists.
        writeFile(dir + "/bin/true", readFile("/usr/bin/true"));
        // 48 KiB of noise, data the coders cannot shrink.
        writeFile(dir + "/data/noise.bin", noise(48 * 1024, 1));
        // 20 bytes repeated 2000 times: 40000 bytes that compress well.
        writeFile(dir + "/data/text.txt", QByteArray("the quick brown fox\n").repeated(2000));
        writeFile(dir + "/run.sh", "#!/bin/sh\necho run\n");
        // The execute bits make run.sh a second executable entry besides the binary.
        QFile::setPermissions(dir + "/run.sh", QFile::permissions(dir + "/run.sh") | QFile::ExeOwner | QFile::ExeGroup);
        writeFile(dir + "/data/empty", QByteArray());
        // Folders with no files must still be carried through the archive.
        QDir().mkpath(dir + "/empty-dir/nested-empty");
    }

    // Entries a failed extraction must not leave behind.
    static QStringList temporaries(const QString& dir)
    {
        QStringList found;
        // Hidden is needed because every temporary name begins with a dot.
        QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // The ".unpack-" prefix is what this fixture treats as an unpack temporary.
            if (QFileInfo(it.next()).fileName().startsWith(".unpack-"))
                found << it.filePath();
        }
        return found;
    }
};

TEST_F(Unpack, EveryCoderSolidAndNot)
{
    const QString source = path("src");
    writeMixedTree(source);
    const auto expected = describeTree(source);

    // Each coder comes with the switches that force it. -mf=off turns off the automatic filter
    // choice, so the named method is the one used. Filters such as BCJ or Delta are chained before
    // the compressing coder given as -m1. BCJ2 has four streams, bound by the -mb switches to
    // three LZMA coders.
    const struct {
        const char* name;
        QStringList options;
    } coders[] = {
        {"default choice, filters for executables", {}},
        {"LZMA", {"-mf=off", "-m0=LZMA"}},
        {"LZMA2", {"-mf=off", "-m0=LZMA2"}},
        {"LZMA2 in small blocks, decoded by several threads", {"-mf=off", "-m0=LZMA2:d=64k:c=64k", "-mmt=4"}},
        {"BCJ", {"-mf=off", "-m0=BCJ", "-m1=LZMA"}},
        {"BCJ2", {"-mf=off", "-m0=BCJ2", "-m1=LZMA", "-m2=LZMA", "-m3=LZMA", "-mb0:1", "-mb0s1:2", "-mb0s2:3"}},
        {"ARM64", {"-mf=off", "-m0=ARM64", "-m1=LZMA2"}},
        {"ARM", {"-mf=off", "-m0=ARM", "-m1=LZMA2"}},
        {"ARMT", {"-mf=off", "-m0=ARMT", "-m1=LZMA2"}},
        {"PPC", {"-mf=off", "-m0=PPC", "-m1=LZMA2"}},
        {"SPARC", {"-mf=off", "-m0=SPARC", "-m1=LZMA2"}},
        {"IA64", {"-mf=off", "-m0=IA64", "-m1=LZMA2"}},
        {"RISCV", {"-mf=off", "-m0=RISCV", "-m1=LZMA2"}},
        {"Delta", {"-mf=off", "-m0=Delta:4", "-m1=LZMA2"}},
        {"Copy", {"-mf=off", "-m0=Copy"}},
    };
    // n numbers archives and destinations, so each of the 30 runs (15 coders, solid on and off)
    // writes its own files.
    int n = 0;
    for (const auto& coder : coders) {
        // Solid on packs all files into one block; off gives each file its own. The extractor
        // meets both layouts.
        for (const QString solid : {"-ms=on", "-ms=off"}) {
            SCOPED_TRACE(std::string(coder.name) + " " + solid.toStdString());
            // The options are copied into a new list because coder is const; the solid switch goes
            // last.
            const QString archive = pack(source, path("a%1.7z").arg(n), QStringList(coder.options) << solid);
            ASSERT_FALSE(archive.isEmpty());
            const QString dest = path("out%1").arg(n++);
            // EXPECT rather than ASSERT, so one failing coder still lets the other runs report.
            EXPECT_TRUE(unpackArchive(archive, dest, nullptr));
            EXPECT_EQ(describeTree(dest), expected);
        }
    }
}

TEST_F(Unpack, KeepsUnicodeNamesAndModificationTimes)
{
    const QString source = path("src");
    // Cyrillic, CJK and a character outside the basic plane (a surrogate
    // pair on the library's side).
    const QString name = QString::fromUtf8("\xC3\x9Cnic\xC3\xB6" "de/\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB "
                                           "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAE.txt");
    writeFile(source + "/" + name, "content");
    // The .250 seconds checks that milliseconds survive, not only whole seconds.
    const QDateTime stamp = QDateTime::fromString("2021-03-04T05:06:07.250Z", Qt::ISODateWithMs);
    QFile file(source + "/" + name);
    // setFileTime needs an open file, hence the ReadWrite open before setting the stamp.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();

    const QString archive = pack(source, path("u.7z"));
    ASSERT_TRUE(unpackArchive(archive, path("dest"), nullptr));
    EXPECT_EQ(describeTree(path("dest")), describeTree(source));
    // Compared in UTC, so the machine's time zone does not matter.
    EXPECT_EQ(QFileInfo(path("dest/") + name).lastModified().toUTC(), stamp);
}

TEST_F(Unpack, ReplacesWhatIsThereAndCreatesMissingFolders)
{
    const QString source = path("src");
    writeFile(source + "/text.txt", "new");
    writeFile(source + "/was-a-link", "file now");
    const QString archive = pack(source, path("r.7z"));

    // An existing destination: a longer old file, a file the archive does
    // not name, and a link to a file outside.
    const QString dest = path("dest");
    // Longer than "new": any tail left over would show if the file were written into without being
    // truncated or replaced.
    writeFile(dest + "/text.txt", "old and much longer");
    // keep.txt is not in the archive, so extraction must leave it.
    writeFile(dest + "/keep.txt", "kept");
    writeFile(path("outside/target"), "outside");
    // A link stands where the archive has a file. Writing through it would change outside/target,
    // which is checked below.
    makeLink(path("outside/target"), dest + "/was-a-link");

    ASSERT_TRUE(unpackArchive(archive, dest, nullptr));
    EXPECT_EQ(readFile(dest + "/text.txt"), "new");
    EXPECT_EQ(readFile(dest + "/keep.txt"), "kept");
    EXPECT_FALSE(QFileInfo(dest + "/was-a-link").isSymLink()); // the link itself is replaced
    EXPECT_EQ(readFile(dest + "/was-a-link"), "file now");
    EXPECT_EQ(readFile(path("outside/target")), "outside");

    // A destination three levels deep that does not exist yet must be created whole.
    ASSERT_TRUE(unpackArchive(archive, path("missing/a/b"), nullptr));
    EXPECT_EQ(readFile(path("missing/a/b/text.txt")), "new");
}

TEST_F(Unpack, FailuresReportFalseAndLeaveNoPartialFile)
{
    writeFile(path("src/first.txt"), QByteArray("FIRST").repeated(1000));
    writeFile(path("src/second.txt"), QByteArray("SECOND").repeated(1000));
    // Stored, one block per file: the second file's bytes are in the clear.
    const QString stored = pack(path("src"), path("stored.7z"), {"-mf=off", "-m0=Copy", "-ms=off"});
    ASSERT_FALSE(stored.isEmpty());
    const QByteArray bytes = readFile(stored);

    const struct {
        const char* name;
        std::function<QString()> prepare; // returns the archive; may fill the destination
        const char* reason;
        QStringList present; // entries of the destination that must exist afterwards
        qint64 fileSizeLimit = 0; // while unpacking; 0: none
    } cases[] = {
        {"missing archive", [&] { return path("nothing.7z"); }, "cannot read the archive", {}},
        {"a folder as the archive", [&] { QDir().mkpath(path("folder.7z")); return path("folder.7z"); },
         "cannot read the archive", {}},
        {"not a 7z file", [&] { return writeFile(path("text.7z"), "just some text, not an archive"); },
         "not a readable 7z archive", {}},
        {"7z data behind other bytes", [&] { return writeFile(path("prefixed.7z"), "MZ" + bytes); },
         "not a readable 7z archive", {}},
        {"truncated", [&] { return writeFile(path("cut.7z"), bytes.left(bytes.size() - 40)); },
         "not a readable 7z archive", {}},
        {"a flipped byte in the second file",
         [&] {
             QByteArray damaged = bytes;
             // The second file is 6000 bytes of SECOND, so 100 bytes past its first occurrence
             // still lies inside it. The lower-case file names do not match the search.
             const int at = damaged.indexOf("SECOND") + 100;
             // XOR with 0x20 flips one bit, which the block's CRC then does not match.
             damaged[at] = char(damaged[at] ^ 0x20);
             return writeFile(path("flipped.7z"), damaged);
         },
         "CRC error in second.txt", {"first.txt"}},
        {"encrypted data",
         [&] { return pack(path("src"), path("enc.7z"), {"-pSecret"}); }, "encrypted item refused: first.txt", {}},
        {"encrypted names",
         [&] { return pack(path("src"), path("enc-names.7z"), {"-pSecret", "-mhe=on"}); }, "encrypted archive", {}},
        // The line names what keeps the folder, for the player to move.
        {"a folder where a file goes",
         [&] { writeFile(path("dest/second.txt/inside/mine"), "mine"); return stored; },
         "cannot replace second.txt: a folder stands there, holding second.txt/inside/mine",
         {"first.txt", "second.txt", "second.txt/inside", "second.txt/inside/mine"}},
        {"an empty folder where a file goes",
         [&] { QDir().mkpath(path("dest/second.txt")); return stored; },
         "cannot replace second.txt: an empty folder stands there", {"first.txt", "second.txt"}},
        {"a file where a folder goes",
         [&] {
             writeFile(path("nested/sub/x.txt"), "x");
             writeFile(path("dest/sub"), "mine");
             return pack(path("nested"), path("nested.7z"));
         },
         "not a folder: sub is a file", {"sub"}},
        // Files may grow to 5500 bytes: the first takes 5000, the second 6000.
        {"the disk full at the second file", [&] { return stored; }, "cannot write second.txt: File too large",
         {"first.txt"}, 5500},
        {"a destination that cannot be created",
         [&] {
             writeFile(path("dest"), "a file in the way");
             return stored;
         },
         "cannot create the destination", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, whether dest ended as a folder or, in the last case,
        // as a file.
        QDir(path("dest")).removeRecursively();
        QFile::remove(path("dest"));
        testsupport::clearLog();
        // prepare may write into dest, so it runs after the cleanup.
        const QString archive = c.prepare();
        {
            // The limit lives only within this block, so the checks after the unpack run without
            // it.
            std::unique_ptr<testsupport::FileSizeLimit> limit;
            if (c.fileSizeLimit > 0)
                limit.reset(new testsupport::FileSizeLimit(c.fileSizeLimit));
            EXPECT_FALSE(unpackArchive(archive, path("dest"), nullptr));
        }
        // The reason, as the one critical line of the failure.
        const QStringList critical = testsupport::criticalLogLines();
        // Exactly one critical line per failure. On a mismatch the whole log is printed.
        ASSERT_EQ(critical.size(), 1) << testsupport::logLines().join('\n').toStdString();
        EXPECT_TRUE(critical.first().contains(QString("unpack failed: ") + c.reason)) << critical.first().toStdString();
        // The line also ends with the archive's path.
        EXPECT_TRUE(critical.first().endsWith(": " + archive)) << critical.first().toStdString();
        // When dest is missing or is a file, there is no tree to check.
        if (!QFileInfo(path("dest")).isDir())
            continue;
        // Every entry in present must exist; once they are removed, the set must be empty, so
        // nothing else was written.
        QSet<QString> entries;
        for (const QString& entry : describeTree(path("dest")).keys())
            entries.insert(entry);
        for (const QString& entry : c.present)
            EXPECT_TRUE(entries.remove(entry)) << entry.toStdString();
        EXPECT_TRUE(entries.isEmpty()) << QStringList(entries.values()).join(' ').toStdString();
        // No .unpack- temporary may remain from the aborted write.
        EXPECT_TRUE(temporaries(path("dest")).isEmpty());
    }
}

// What an unpack would write, known before anything is: every item with
// its kind and cleaned path, or the refusal an unpack would log.
TEST_F(Unpack, ListingNamesEveryItem)
{
    const QString source = path("src");
    writeMixedTree(source);
    // A relative link, so the listing must hold a Symlink item as well.
    makeLink("data/text.txt", source + "/link");
    const QString archive = pack(source, path("mixed.7z"));
    ASSERT_FALSE(archive.isEmpty());
    std::vector<ArchiveItem> items;
    ASSERT_TRUE(listArchive(archive, items));
    QMap<QString, QString> listed;
    for (const ArchiveItem& item : items) {
        // Maps each kind to the word describeTree puts before the first colon of its values. Any
        // other kind becomes "skip", which the expected map never holds.
        const QString kind = item.kind == ArchiveItem::Kind::Directory ? "dir"
                             : item.kind == ArchiveItem::Kind::Symlink ? "link"
                             : item.kind == ArchiveItem::Kind::File    ? "file"
                                                                       : "skip";
        listed.insert(item.path, kind);
    }
    QMap<QString, QString> expected;
    const QMap<QString, QString> tree = describeTree(source);
    for (auto it = tree.constBegin(); it != tree.constEnd(); ++it)
        expected.insert(it.key(), it.value().section(':', 0, 0));
    EXPECT_EQ(listed, expected);

    // A file that is not an archive and one with encrypted data: listing must refuse both, as
    // unpacking does.
    for (const QString& refused : {writeFile(path("text.7z"), "not an archive"),
                                   pack(path("src"), path("enc.7z"), {"-pSecret"})}) {
        testsupport::clearLog();
        EXPECT_FALSE(listArchive(refused, items));
        // items still held the mixed tree from the call above, so this checks that a refusal
        // empties it.
        EXPECT_TRUE(items.empty());
        // The refusal is the only log line, and it is at critical level.
        ASSERT_EQ(testsupport::logLines().size(), 1);
        EXPECT_TRUE(testsupport::logLines().first().startsWith("crit"));
        EXPECT_TRUE(testsupport::logLines().first().contains("unpack failed: "));
    }
}

TEST_F(Unpack, LeftoversOfAKilledUnpackAreRemoved)
{
    const QString dest = path("dest");
    // Leftovers are ".unpack-" followed by three dash-separated numbers, at any depth.
    const QStringList leftovers = {".unpack-4242-1-0", "data/.unpack-4242-17-3", "data/deep/.unpack-1-2-99"};
    for (const QString& name : leftovers)
        writeFile(dest + "/" + name, "half written");
    // A temporary link goes, what it points to stays.
    writeFile(dest + "/kept.txt", "kept");
    // A link named like a leftover: the link is removed, while kept.txt, which it points at,
    // stays.
    makeLink("kept.txt", dest + "/data/.unpack-4242-18-0");
    // Names of others, and a folder that a link leads to, are left alone.
    const QStringList others = {".unpack-", ".unpack-1-2", ".unpack-x-1-2", "data/.unpack-1-2-3.txt", ".hidden"};
    for (const QString& name : others)
        writeFile(dest + "/" + name, "not ours");
    writeFile(path("outside/.unpack-1-1-1"), "outside");
    // outside's .unpack-1-1-1 must survive, so the cleanup never descends through this link.
    makeLink(path("outside"), dest + "/linked");

    removeUnpackLeftovers(dest);

    // temporaries lists every ".unpack-" name, so what remains must be exactly the four names that
    // do not match. QDirIterator does not follow the linked folder, since FollowSymlinks is not
    // given.
    QStringList left = temporaries(dest);
    left.sort();
    EXPECT_EQ(left.join(' '), QStringList({dest + "/.unpack-", dest + "/.unpack-1-2", dest + "/.unpack-x-1-2",
                                           dest + "/data/.unpack-1-2-3.txt"})
                                  .join(' '));
    EXPECT_EQ(readFile(dest + "/kept.txt"), "kept");
    EXPECT_EQ(readFile(dest + "/.hidden"), "not ours");
    EXPECT_TRUE(QFileInfo::exists(path("outside/.unpack-1-1-1")));
    // Each removal is logged with its full path.
    for (const QString& name : leftovers)
        EXPECT_TRUE(testsupport::logContains("unpack leftover removed: " + dest + "/" + name)) << name.toStdString();
}

TEST_F(Unpack, PathsLeavingTheDestinationAreRefused)
{
    const QString outside = path("outside");
    // dest is one level down, so a "../" escape would land at dest/evil, which is checked after
    // each case.
    const QString dest = path("dest/inner");
    const struct {
        const char* name;
        std::function<QString()> prepare;
        const char* reason;
    } cases[] = {
        {"a parent step in a name",
         [&] {
             writeFile(path("spf/evil"), "evil");
             QDir().mkpath(path("spf/sub"));
             // -spf stores the path as given, so the archive holds "../evil".
             sevenZip({"a", "-spf", path("up.7z"), "../evil"}, path("spf/sub"));
             return path("up.7z");
         },
         "item path refused: ../evil"},
        {"an absolute name",
         [&] {
             writeFile(outside + "/abs", "evil");
             // The absolute path is stored, and the source is deleted so that only an extraction
             // could recreate it.
             sevenZip({"a", "-spf", path("abs.7z"), outside + "/abs"}, path("."));
             QFile::remove(outside + "/abs");
             return path("abs.7z");
         },
         "item path refused: /"},
        {"a link to an absolute path",
         [&] {
             // A link whose target is the absolute path of outside.
             makeLink(outside, path("l1/out"));
             return pack(path("l1"), path("l1.7z"));
         },
         "link leaving the destination refused: out"},
        {"a link climbing out",
         [&] {
             // From sub/out inside the destination, three parent steps reach the folder above
             // dest, and then outside.
             makeLink("../../../outside", path("l2/sub/out"));
             return pack(path("l2"), path("l2.7z"));
         },
         "link leaving the destination refused: sub/out"},
        {"a link whose climb passes a name",
         [&] {
             QDir().mkpath(path("l3/a"));
             // a/../b would resolve to b inside the tree, yet it is refused because its climb
             // passes the name a.
             makeLink("a/../b", path("l3/l"));
             return pack(path("l3"), path("l3.7z"));
         },
         "link leaving the destination refused: l"},
        {"a file below a link of the archive",
         [&] {
             QDir().mkpath(path("l4a/sub"));
             makeLink("sub", path("l4a/lnk"));
             writeFile(path("l4b/lnk/x"), "through");
             // -snl stores lnk as a link. The second add, from l4b, puts a regular file at lnk/x
             // into the same archive, so that file sits below the archive's own link.
             sevenZip({"a", "-snl", path("l4.7z"), "sub", "lnk"}, path("l4a"));
             sevenZip({"a", path("l4.7z"), "lnk/x"}, path("l4b"));
             return path("l4.7z");
         },
         "not a folder (a link is never followed): lnk is a link"},
        {"a file below a link already in the destination",
         [&] {
             // The link is made in dest before the unpack; the archive's lnk/x would be written
             // through it.
             makeLink(outside, dest + "/lnk");
             writeFile(path("l5/lnk/x"), "through");
             return pack(path("l5"), path("l5.7z"));
         },
         "not a folder (a link is never followed): lnk is a link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("dest")).removeRecursively();
        // outside is recreated empty in each case, so any write through a link shows in
        // describeTree(outside).
        QDir(outside).removeRecursively();
        QDir().mkpath(outside);
        testsupport::clearLog();
        const QString archive = c.prepare();
        EXPECT_FALSE(unpackArchive(archive, dest, nullptr));
        EXPECT_TRUE(testsupport::logContains(c.reason)) << testsupport::logLines().join('\n').toStdString();
        EXPECT_TRUE(describeTree(outside).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path("dest/evil")));
        EXPECT_TRUE(temporaries(path("dest")).isEmpty());
    }
}

TEST_F(Unpack, LinksThatStayInsideAreExtracted)
{
    const QString source = path("src");
    writeFile(source + "/text.txt", "text");
    writeFile(source + "/sub/a.txt", "a");
    makeLink("sub/a.txt", source + "/to-a");
    // Targets that climb with ".." or step with ".", all resolving inside the destination.
    makeLink("../text.txt", source + "/sub/up");
    makeLink("./a.txt", source + "/sub/here");
    makeLink("../sub", source + "/sub/deeper/back");
    // A dangling link still stays inside, so it is extracted as it is.
    makeLink("missing", source + "/dangling");
    const QString archive = pack(source, path("links.7z"));

    ASSERT_TRUE(unpackArchive(archive, path("dest"), nullptr));
    EXPECT_EQ(describeTree(path("dest")), describeTree(source));
    // Reading through the extracted link reaches text.txt.
    EXPECT_EQ(readFile(path("dest/sub/up")), "text");
}

// Records what the sink receives, from whichever thread.
class RecordingSink : public ISevenZipCallback
{
public:
    void progress(quint64 total, quint64 completed) override
    {
        // progress may be called from the decoder's threads, so each call appends under the mutex.
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({total, completed});
    }
    std::mutex mutex;
    std::vector<std::pair<quint64, quint64>> calls;
};

TEST_F(Unpack, ProgressEndsAtTheTotalByteCount)
{
    const QString source = path("src");
    writeMixedTree(source);
    qint64 bytes = 0;
    // The four files with content; the empty file and the folders add no bytes.
    for (const char* file : {"bin/true", "data/noise.bin", "data/text.txt", "run.sh"})
        bytes += QFileInfo(source + "/" + QString::fromLatin1(file)).size();
    // Small LZMA2 blocks with four threads, so progress may come from several threads.
    const QString archive = pack(source, path("p.7z"), {"-m0=LZMA2:d=64k:c=64k", "-mmt=4"});

    RecordingSink sink;
    ASSERT_TRUE(unpackArchive(archive, path("dest"), &sink));
    ASSERT_FALSE(sink.calls.empty());
    // The last call reports completed equal to total, and both equal the sum of the file sizes.
    EXPECT_EQ(sink.calls.back(), std::make_pair(quint64(bytes), quint64(bytes)));
    // No call reports more completed than its total.
    for (const auto& call : sink.calls)
        EXPECT_LE(call.second, call.first);
}

} // namespace
