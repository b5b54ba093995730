#pragma once

#include "update/UpdateInfo.h"

#include <QString>

// What a successful content download leaves: where the archive lies and the
// manifest content it came from.
struct DownloadedContent
{
    QString path;
    UpdateContent content;
};

// Whether a name from the manifest or a .torrent may name a file in
// "Update" (or a folder in "UpdateTemp"): a plain file name, and not a
// hidden one, which could stand for one of the launcher's notes there.
bool isContentFileName(const QString& name);
