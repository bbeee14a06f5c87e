// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/FileDrop.h"

#include <QByteArray>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "platform/UriList.h"

namespace veldran {

namespace {
const QString kUriListType = QStringLiteral("text/uri-list");
}  // namespace

std::vector<std::string> droppedLocalFiles(const QMimeData& data) {
    if (data.hasFormat(kUriListType)) {
        const QByteArray raw = data.data(kUriListType);
        return localFilesFromUriList(std::string_view(raw.constData(), raw.size()));
    }
    std::vector<std::string> files;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) continue;
        const QByteArray name = QFile::encodeName(url.toLocalFile());
        if (!name.isEmpty() && !name.contains('\0')) files.push_back(name.toStdString());
    }
    return files;
}

}  // namespace veldran
