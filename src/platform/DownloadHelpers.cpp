/*
 * Functions without shared state that read header values, data: addresses and status codes for the
 * download code. An invalid time from FreshUntil means "not fresh", and Run then revalidates
 * instead of using the cached copy.
 */
#include "platform/DownloadHelpers.h"

#include "platform/InetErrors.h"

#include <QLocale>
#include <QUrl>

namespace lingwin {

QString CharsetFromContentType(const QString& contentType) {
    const QStringList parts = contentType.split(QLatin1Char(';'));
    // Part 0 is the media type, so the search starts at 1: 'text/html; Charset="UTF-8"' gives
    // "utf-8", and no charset parameter gives an empty string.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals <= 0 ||
            part.left(equals).trimmed().compare(QLatin1String("charset"), Qt::CaseInsensitive) != 0)
            continue;
        QString value = part.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2).trimmed();
        return value.toLower();
    }
    return {};
}

bool DecodeDataUrl(const QString& url, QString& contentType, QByteArray& bytes) {
    if (!url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return false;
    const qsizetype comma = url.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    // The header is everything between "data:" and the first comma; a ";base64" ending, in any
    // case, marks the payload as base64 and is cut off.
    QString header = url.mid(5, comma - 5);
    bool base64 = false;
    if (header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
        base64 = true;
        header.chop(7);
    }
    // Percent-decoding comes first; for base64 all whitespace is then removed, and invalid base64
    // fails the whole call.
    QByteArray payload = QByteArray::fromPercentEncoding(url.mid(comma + 1).toUtf8());
    if (base64) {
        payload = payload.simplified().replace(' ', QByteArray());
        auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        payload = *decoded;
    }
    header = QUrl::fromPercentEncoding(header.toUtf8()).trimmed();
    // An empty header becomes "text/plain;charset=US-ASCII", so "data:,Hi%20there" yields that
    // type and the bytes "Hi there"; a header starting with ';' gets "text/plain" put in front.
    if (header.isEmpty())
        header = QStringLiteral("text/plain;charset=US-ASCII");
    else if (header.startsWith(QLatin1Char(';')))
        header.prepend(QLatin1String("text/plain"));
    contentType = header;
    bytes = payload;
    return true;
}

HRESULT HttpStatusToHResult(long status) {
    if ((status >= 200 && status < 300) || status == 304)
        return S_OK;
    switch (status) {
    case 401:
    case 407:
        return INET_E_AUTHENTICATION_REQUIRED;
    case 403:
        return E_ACCESSDENIED;
    case 404:
    case 410:
        return INET_E_RESOURCE_NOT_FOUND;
    case 408:
    case 504:
        return INET_E_CONNECTION_TIMEOUT;
    default:
        return INET_E_DOWNLOAD_FAILURE;
    }
}

QDateTime FreshUntil(const QString& cacheControl, const QString& expires, const QDateTime& now) {
    qint64 maxAge = -1;
    const QStringList directives = cacheControl.split(QLatin1Char(','));
    for (const QString& raw : directives) {
        const QString directive = raw.trimmed().toLower();
        // Any of these directives, anywhere in the list, makes the response not fresh at once.
        if (directive == QLatin1String("no-cache") || directive == QLatin1String("no-store") ||
            directive == QLatin1String("must-revalidate"))
            return {};
        if (directive.startsWith(QLatin1String("max-age="))) {
            bool ok = false;
            // Quotes are dropped, and a later valid max-age overrides an earlier one.
            const qint64 seconds = directive.mid(8).remove(QLatin1Char('"')).toLongLong(&ok);
            if (ok)
                maxAge = seconds;
        }
    }
    // max-age takes precedence over Expires: "max-age=60" at 12:00:00 gives 12:01:00, while
    // "max-age=0" gives an invalid time, meaning not fresh.
    if (maxAge >= 0)
        return maxAge > 0 ? now.addSecs(maxAge) : QDateTime();
    const QString date = expires.trimmed();
    if (date.endsWith(QLatin1String(" GMT"))) {
        // The only form servers are required to send: "Sun, 06 Nov 1994 08:49:37 GMT".
        QDateTime when =
            QLocale::c().toDateTime(date.chopped(4), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
        if (when.isValid()) {
            // The parsed value carries no zone, so it is marked as UTC before the comparison; a
            // past or unparsable date leaves the response not fresh.
            when.setTimeSpec(Qt::UTC);
            if (when > now)
                return when;
        }
    }
    return {};
}

} // namespace lingwin
