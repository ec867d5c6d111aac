#include "platform/LocalFileAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace lingwin {

namespace {
bool IsFile(const QUrl& url) { return url.isLocalFile() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0; }
} // namespace

bool LocalRequestAllowed(const CLocalRequest& request) {
    const QUrl top(request.topPage);
    const QUrl wanted(request.requested);
    // Only pages from disk reading other files are limited; the user's own
    // navigation goes anywhere.
    if (request.kind == CLocalRequest::EKind::Page || request.kind == CLocalRequest::EKind::Other || !IsFile(wanted) ||
        !IsFile(top))
        return true;
    if (request.isFolder)
        return false;
    const QString folder = QDir::cleanPath(QFileInfo(top.toLocalFile()).absolutePath());
    const QString path = QDir::cleanPath(wanted.toLocalFile());
    return path.startsWith(folder == QLatin1String("/") ? folder : folder + QLatin1Char('/'));
}

} // namespace lingwin
