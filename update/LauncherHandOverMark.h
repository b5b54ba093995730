#pragma once

#include "core/Version.h"

#include <QString>

class UpdateContent;

// The note that this launcher has handed over to a content of the launcher
// product.
//
// The copy replaces the installation and starts it again. When the content
// held no newer launcher than the one running (a publisher who forgot to
// raise the build's version), the restarted launcher is still older than
// the manifest says, would find the same content and hand over again, for
// ever. So before the hand-over the job notes the content (its id and the
// version it promised) and which launcher it brings (the digest of the
// executable it holds). A later job that finds the same content while the
// installed executable is the one that content brought does not hand over
// again: that hand-over has taken place and brought what it could.
//
// Anything else is tried: a content under another id or with another
// version (a rebuild), and an installed launcher that is not the one the
// content brought, such as one put back by hand or one that a failed copy
// left in place. None of these can loop: the copy restarts the launcher
// only after it has put the content's launcher in place, and that one does
// not hand over to the content again. A launcher at or above the promised
// version drops the mark: the hand-over brought what it promised.
//
// The digest, not the file's identity, tells the launchers apart: a copy
// or an installer writes a new file each time, whichever launcher it holds.
//
// A hidden file in "Update": the download cleanup lists no hidden files, so
// it survives the restart, and the uninstall removes it with the folder.
struct LauncherHandOverMark
{
    // The "version_to" of the content handed over to.
    Version promised;
    // Its "id". Empty in a mark of an older launcher, which named none.
    QString content;
    // executableDigest of the launcher executable the content holds.
    QString launcher;

    static QString path();
    // The installed executable that a hand-over replaces: the launcher's
    // name in the application directory.
    static QString executablePath();
    // The SHA-1 of an executable, in hex; empty when it cannot be read.
    static QString executableDigest(const QString& executable);
    // False when there is no mark. A mark that cannot be parsed holds an
    // unset version.
    static bool read(LauncherHandOverMark& out);
    // Crash-safe: the mark is there whole or not at all. Logs a failure.
    bool write() const;
    // Removes the mark when the running launcher is at or above the version
    // it promised.
    static void dropIfReached(const Version& running);

    // Whether this mark says that a hand-over to content has already put the
    // executable at installedExecutable in place.
    bool handedOver(const UpdateContent& content, const QString& installedExecutable) const;
};
