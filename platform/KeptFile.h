#pragma once

#include <QString>

namespace platform {

// What stood at a path before it was replaced, kept beside it under the
// name ".<name>.kept-<tag>", so that it can be put back. The tag is six
// letters or digits: one drawn at random, or one given, so that whoever
// records the replacement beforehand knows the kept name (see
// keptFilePath). A plain file is kept as a second name of the same file,
// or, where the file system has no second names (link() fails), as a copy
// beside it: the path itself always holds the old file until the new one
// takes its place. The copy takes the kept name only once it is whole, so
// what is kept is always whole. A symbolic link is kept as a link.
//
// No leftover cleaning takes a kept file: it stays until it is put back or
// let go, by this object or, after a crash, by whoever recorded it.
class KeptFile
{
public:
    KeptFile() = default;
    // Lets go of what is still kept.
    ~KeptFile();
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    // Keeps what stands at path now, if anything, under the tag given or
    // one drawn. False only when something stands there and cannot be kept
    // (or the name of the tag given is taken); path is then left as it was.
    bool keep(const QString& path, const QString& tag = QString());
    bool isKept() const { return !m_path.isEmpty(); }
    QString keptPath() const;

    // Puts it back in place of whatever stands at the path now.
    bool restore();
    // Lets it go: the kept name is removed.
    void discard();

private:
    void release();

    QString m_path;
    QString m_tag;
};

// Whether a directory entry is a kept file, and of which file: its name
// then, else an empty text.
QString keptFileTarget(const QString& entryName);

// A tag drawn at random, and whether a text is one.
QString newKeepTag();
bool isKeepTag(const QString& tag);
// The name under which the file at path is kept with the tag.
QString keptFilePath(const QString& path, const QString& tag);
// Puts back what is kept for path under the tag, in place of what stands
// there now; true also when nothing is kept under that name.
bool restoreKeptFile(const QString& path, const QString& tag);
// Lets go of what is kept for path under the tag; true when nothing is left.
bool removeKeptFile(const QString& path, const QString& tag);

} // namespace platform
