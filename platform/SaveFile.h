#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace platform {

// Writes a file whole: the bytes go to a temporary file beside it, which is
// flushed to the disk and renamed over the old one only when every byte has
// been written, so a crash or a full disk leaves the old file as it was.
// With permissions given, the new file carries them once it takes its place;
// without, it keeps those of the file it replaces. Returns NoError or what
// went wrong; on failure errno tells why.
//
// What stands at the path is replaced, never written through: a symbolic
// link there is replaced by the file, and what it points to stays as it was.
//
// The temporary file is locked while it is written. A write that was cut off
// (the process killed) leaves it behind unlocked; the next write of the same
// file removes such leftovers, and never one that a live writer holds.
//
// QSaveFile is not used: it reports a buffered write that falls short (disk
// full, file size limit) from flush() only, and writes through a link.
QFileDevice::FileError saveWholeFile(const QString& path, const QByteArray& bytes,
                                     QFileDevice::Permissions permissions = {});

// Copies the file from to path in the same way: the copy appears under path
// only when complete, with from's permissions, and until then path keeps
// what it held.
QFileDevice::FileError copyWholeFile(const QString& from, const QString& path);

// Copies the file at from (the file itself, not what a link there points
// to) to a new name beside it in the same way, with from's permissions. The
// temporary file is one of from's own writes, so that the leftover cleaning
// of from takes it when the copy is cut off; what stands at path is never
// replaced (errno EEXIST).
QFileDevice::FileError copyWholeFileAside(const QString& from, const QString& path);

// Whether a directory entry is the temporary file of a whole-file write, and
// of which file: its name then, else an empty text.
QString temporaryFileTarget(const QString& entryName);

// Removes what killed writes of the file at path left beside it, as the next
// write would; one that a live writer holds stays. For files that are read
// far more often than written, such as the settings.
void removeWriteLeftovers(const QString& path);

} // namespace platform
