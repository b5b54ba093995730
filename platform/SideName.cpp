/*
 * Builds and parses hidden side names of the form "." + name + marker + tag, where the tag is six
 * ASCII letters or digits. newSideTag draws a tag, sideName joins the parts, and sideNameTarget
 * undoes sideName after checking the dot, the marker and the tag.
 */
#include "platform/SideName.h"

#include <QRandomGenerator>

namespace platform {

namespace {

const int kTagLength = 6;

bool isTag(const QStringRef& tag)
{
    if (tag.size() != kTagLength)
        return false;
    for (const QChar c : tag) {
        // Only ASCII passes: letters and digits above 0x7f fail the first test.
        if (c.unicode() > 0x7f || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

} // namespace

QString newSideTag()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < kTagLength; ++i)
        tag += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
    return tag;
}

bool isSideTag(const QString& tag)
{
    return isTag(QStringRef(&tag));
}

QString sideName(const QString& name, const QString& marker, const QString& tag)
{
    return QLatin1Char('.') + name + marker + tag;
}

QString sideNameTarget(const QString& entryName, const QString& marker)
{
    const int suffix = marker.size() + kTagLength;
    // Example: ".foo~Ab12cD" with marker "~" has suffix 7 and length 11, so mid(1, 3) gives "foo".
    // A length of at most 1 + suffix would leave an empty name, so it is refused.
    if (entryName.size() <= 1 + suffix || !entryName.startsWith(QLatin1Char('.'))
        || entryName.midRef(entryName.size() - suffix, marker.size()) != marker
        || !isTag(entryName.rightRef(kTagLength)))
        return QString();
    return entryName.mid(1, entryName.size() - 1 - suffix);
}

} // namespace platform
