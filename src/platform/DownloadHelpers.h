#pragma once

#include "platform/HResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace lingwin {

// The charset parameter of a Content-Type value, unquoted and in lower case;
// empty when there is none.
QString CharsetFromContentType(const QString& contentType);

// A "data:" address decoded: the media type as written (default
// "text/plain;charset=US-ASCII") and the bytes. False when it is malformed.
bool DecodeDataUrl(const QString& url, QString& contentType, QByteArray& bytes);

// The result code for a final HTTP status: success for 2xx and 304.
HRESULT HttpStatusToHResult(long status);

// Until when an answer may be reused without asking the server, from its
// Cache-Control and Expires headers; invalid when it must always be checked.
QDateTime FreshUntil(const QString& cacheControl, const QString& expires, const QDateTime& now);

} // namespace lingwin
