#pragma once

#include <QString>

namespace platform {

// The hidden names that stand beside a file for a while: ".<name>", a
// marker and a tag of six letters or digits. Whole-file writes name their
// temporary files so, and kept files are named so (each with a marker of
// its own). Hidden, so that a desktop or a file manager does not show them,
// and unlike any name a player gives a file.

// A tag drawn at random, and whether a text is one.
QString newSideTag();
bool isSideTag(const QString& tag);
// The name beside the file name with the marker and tag.
QString sideName(const QString& name, const QString& marker, const QString& tag);
// The name of the file that an entry with the marker stands beside, else
// an empty text.
QString sideNameTarget(const QString& entryName, const QString& marker);

} // namespace platform
