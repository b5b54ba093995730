/*
 * Checks the path helpers against the folders the test environment provides (root, home and
 * application directory), reading XDG variables and the user-dirs file from there. The tests cover
 * joining two parts, special folders with their fallbacks, the application's folder layout, which
 * helpers create folders and which only name them, makePath's failure log line, temp-file naming
 * under a seeded random sequence, and comparing paths with symbolic links resolved. The
 * SpecialFolders fixture sets the global launcher product so the product data folder can be named.
 */
#include "core/Paths.h"
#include "core/ProductInfo.h"
#include "core/Random.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// At most one slash joins the parts: a trailing "/" on the first and one leading "/" on the second
// are dropped. An empty side yields the other side unchanged.
TEST(Paths, JoinPath)
{
    const struct {
        QString a, b, expected;
    } cases[] = {
        {"/games/a", "b", "/games/a/b"},
        {"/games/a/", "/b", "/games/a/b"},
        {"/games/a/", "//b", "/games/a//b"}, // only one leading "/" goes
        {"/games/a", "b/c", "/games/a/b/c"},
        {"", "/x/y", "/x/y"},
        {"/x/y", "", "/x/y"},
        {"", "", ""},
        // A backslash is an ordinary file-name character on this platform.
        {"/games/a\\b", "c", "/games/a\\b/c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joinPath(c.a, c.b), c.expected) << c.a.toStdString() << " + " << c.b.toStdString();
}

class SpecialFolders : public ::testing::Test
{
protected:
    // g_launcherProduct is global, so TearDown resets it to a default ProductInfo and later tests
    // do not inherit the launcher's product folder.
    void SetUp() override { g_launcherProduct = launcherProductInfo(); }
    void TearDown() override { g_launcherProduct = ProductInfo(); }
    QString home() const { return testsupport::homeDir(); }
};

// Most kinds end in "/", but ProductData and AppDir come back without one. An out-of-range kind
// such as 99 gives an empty string.
TEST_F(SpecialFolders, FromTheXdgFolders)
{
    const struct {
        SpecialFolder kind;
        QString expected;
    } cases[] = {
        {SpecialFolder::AppData, home() + "/.config/"},
        {SpecialFolder::LocalAppData, home() + "/.local/share/"},
        {SpecialFolder::StartMenu, home() + "/.local/share/applications/"},
        {SpecialFolder::Desktop, home() + "/Desktop/"},
        {SpecialFolder::ProductData, home() + "/.config/Ostrevan/Quillmere4"},
        {SpecialFolder::QuickLaunch, home() + "/.config/Microsoft/Internet Explorer/Quick Launch/"},
        {SpecialFolder::AppDir, testsupport::appDir()},
        {SpecialFolder(99), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(specialPath(c.kind), c.expected) << int(c.kind);

    // With false the same folders gain a trailing slash and nothing is created. An unknown kind
    // stays empty even with true.
    EXPECT_EQ(specialFolderPath(SpecialFolder::AppDir, false), testsupport::appDir() + "/");
    EXPECT_EQ(specialFolderPath(SpecialFolder::ProductData, false), home() + "/.config/Ostrevan/Quillmere4/");
    EXPECT_EQ(specialFolderPath(SpecialFolder(99), true), "");

    // With true the start-menu folder exists as a directory afterwards.
    const QString menu = specialFolderPath(SpecialFolder::StartMenu, true);
    EXPECT_TRUE(QFileInfo(menu).isDir());
}

TEST_F(SpecialFolders, DesktopFromUserDirsAndFallbacks)
{
    // In user-dirs.dirs, "$HOME" is replaced by the home folder and a slash is appended. An
    // absolute value such as "/srv/desk" is taken as it stands.
    testsupport::writeFile(home() + "/.config/user-dirs.dirs",
                           "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(specialPath(SpecialFolder::Desktop), home() + "/Schreibtisch/");
    testsupport::writeFile(home() + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/desk\"\n");
    EXPECT_EQ(specialPath(SpecialFolder::Desktop), "/srv/desk/");

    // A relative XDG variable does not count.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    // The relative XDG_CONFIG_HOME is ignored, so AppData falls back to "~/.config/".
    EXPECT_EQ(specialPath(SpecialFolder::AppData), home() + "/.config/");

    // With no home and no XDG variables the desktop cannot say; the
    // home-relative fallbacks apply.
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", "");
    // h is read after HOME is emptied, so the expected Windows-style fallbacks follow whatever
    // home Qt reports at that moment.
    const QString h = QDir::homePath();
    EXPECT_EQ(specialPath(SpecialFolder::AppData), h + "/Application Data/");
    EXPECT_EQ(specialPath(SpecialFolder::LocalAppData), h + "/Local Settings/Application Data/");
    EXPECT_EQ(specialPath(SpecialFolder::StartMenu), h + "/Start Menu/");
    EXPECT_EQ(specialPath(SpecialFolder::Desktop), h + "/Desktop/");
}

TEST(Paths, ApplicationDirectoryLayout)
{
    const QString app = testsupport::appDir();
    EXPECT_EQ(launcherConfigPath(), app + "/QMXLauncher.conf");
    EXPECT_EQ(logFilePath(), app + "/log.txt");
    EXPECT_EQ(sessionConfigPath(), app + "/Session.conf");

    // With false these helpers only name the folders, so neither folder exists yet.
    EXPECT_EQ(updateDirPath(false), app + "/Update");
    EXPECT_FALSE(QFileInfo::exists(app + "/Update"));
    EXPECT_EQ(updateTempRootPath(false), app + "/UpdateTemp");
    EXPECT_FALSE(QFileInfo::exists(app + "/UpdateTemp"));

    EXPECT_EQ(gameDirPath(), app + "/Game");
    // The ensure helper, gameDirPath and updateTempDirPath create the folders they return. An
    // empty id yields the UpdateTemp root itself.
    EXPECT_EQ(ensureUpdateDirPath(), app + "/Update");
    EXPECT_EQ(updateTempDirPath("c1"), app + "/UpdateTemp/c1");
    EXPECT_EQ(updateTempDirPath(""), app + "/UpdateTemp");
    for (const char* dir : {"/Game", "/Update", "/UpdateTemp/c1"})
        EXPECT_TRUE(QFileInfo(app + dir).isDir()) << dir;

    EXPECT_EQ(dirPathWithSlash(app + "/Game"), app + "/Game/");
    EXPECT_EQ(dirPathWithSlash(app + "/Game/"), app + "/Game/");
}

TEST(Paths, MakePathLogsItsFailure)
{
    const QString existing = testsupport::rootDir();
    // Success, including an existing folder or several missing levels, writes no log line.
    EXPECT_TRUE(makePath(existing));
    EXPECT_TRUE(makePath(existing + "/a/b/c"));
    EXPECT_TRUE(QFileInfo(existing + "/a/b/c").isDir());
    EXPECT_TRUE(testsupport::logLines().isEmpty());

    const QString file = testsupport::writeFile(existing + "/plain", "x");
    // A plain file in the way makes creation fail and writes exactly one "crit" line ending in the
    // path.
    const QString below = file + "/sub";
    EXPECT_FALSE(makePath(below));
    const QStringList lines = testsupport::logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("crit "));
    EXPECT_TRUE(lines[0].endsWith("makepath FAIL: " + below));
}

TEST(Paths, NewTempFilePathAvoidsExistingNames)
{
    const QString base = testsupport::homeDir() + "/.local/share/Temp/";
    // Seed 42 makes the candidate names repeatable. The hex part is lower case with no leading
    // zeros, so it survives a round trip through toULongLong.
    seedRandom(42);
    const QString first = newTempFilePath();
    ASSERT_TRUE(first.startsWith(base + "qm_")) << first.toStdString();
    const QString hex = first.mid(base.size() + 3);
    EXPECT_EQ(hex, hex.toLower());
    EXPECT_EQ(hex, QString::number(hex.toULongLong(nullptr, 16), 16));
    EXPECT_FALSE(QFileInfo::exists(first)); // nothing is created

    // The same sequence again: the name taken in between is skipped.
    QDir().mkpath(first);
    // Reseeding replays the same first candidate, which now exists as a folder, so a different
    // free name is returned.
    seedRandom(42);
    const QString second = newTempFilePath();
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFileInfo::exists(second));
}

// "~/Games" linked to another disk: a folder below it is the same whether
// named through the link or on the disk, also once it is gone.
TEST(Paths, SamePathWithItsLinksResolved)
{
    // The root is canonicalised so that expected paths match resolved ones even if the root itself
    // sits below a link.
    const QString root = QFileInfo(testsupport::rootDir()).canonicalFilePath();
    const QString disk = root + "/disk/Games";
    ASSERT_TRUE(QDir().mkpath(disk + "/QMX_EN"));
    ASSERT_TRUE(QFile::link(disk, root + "/Games"));
    const struct {
        QString a, b;
        bool same;
    } cases[] = {
        {root + "/Games/QMX_EN", disk + "/QMX_EN", true},
        {root + "/Games/./QMX_EN/", disk + "/QMX_EN", true},
        {root + "/Games/Gone/QMX_EN", disk + "/Gone/QMX_EN", true},
        {root + "/Games/QMX_EN", disk + "/Other", false},
        {root + "/Games/QMX_EN", root + "/Games", false},
        {"", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSameResolvedPath(c.a, c.b), c.same) << c.a.toStdString() << " and " << c.b.toStdString();
    // For a missing folder below the link, the link part is resolved and the missing tail is kept
    // as written.
    EXPECT_EQ(resolvedPath(root + "/Games/Gone/QMX_EN"), disk + "/Gone/QMX_EN");
}

} // namespace
