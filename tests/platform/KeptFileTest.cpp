#include "platform/KeptFile.h"
#include "platform/SaveFile.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The hidden entries of a folder: kept files among them.
QStringList hiddenEntries(const QString& dir)
{
    return QDir(dir).entryList({".*"}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// What a kept file holds survives writes of its file until it is put back
// or let go; a file or a link is kept, nothing is not.
TEST(KeptFile, ComesBackAsItWas)
{
    const QString dir = testsupport::rootDir() + "/Install Dir";
    const QString file = testsupport::writeFile(dir + "/libQt5Core.so.5", "old library");
    const QFileDevice::Permissions libraryMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser
        | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(file, libraryMode));
    const QString link = dir + "/Quillmere 4.desktop";
    ASSERT_TRUE(QFile::link("/somewhere/else.desktop", link));
    const QString nothing = dir + "/missing";

    {
        KeptFile kept;
        ASSERT_TRUE(kept.keep(file));
        ASSERT_TRUE(kept.isKept());
        EXPECT_EQ(testsupport::readFile(file), "old library");
        ASSERT_EQ(saveWholeFile(file, "new library"), QFileDevice::NoError);
        ASSERT_EQ(saveWholeFile(file, "newer library"), QFileDevice::NoError);
        EXPECT_EQ(hiddenEntries(dir).size(), 1);
        EXPECT_TRUE(kept.restore());
        EXPECT_FALSE(kept.isKept());
        EXPECT_EQ(testsupport::readFile(file), "old library");
        EXPECT_EQ(QFileInfo(file).permissions(), libraryMode);
        EXPECT_EQ(hiddenEntries(dir), QStringList());
    }
    {
        KeptFile kept;
        ASSERT_TRUE(kept.keep(link));
        ASSERT_EQ(saveWholeFile(link, "a new entry"), QFileDevice::NoError);
        EXPECT_TRUE(kept.restore());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), "/somewhere/else.desktop");
    }
    {
        KeptFile kept;
        EXPECT_TRUE(kept.keep(nothing));
        EXPECT_FALSE(kept.isKept());
        EXPECT_FALSE(kept.restore());
    }
    {
        // Let go: by discard, and with the object.
        KeptFile first;
        ASSERT_TRUE(first.keep(file));
        first.discard();
        KeptFile second;
        ASSERT_TRUE(second.keep(file));
    }
    EXPECT_EQ(testsupport::readFile(file), "old library");
    EXPECT_EQ(hiddenEntries(dir), QStringList());
}

} // namespace
