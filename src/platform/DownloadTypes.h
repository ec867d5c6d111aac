#pragma once

#include "platform/HResult.h"

#include <QString>

namespace lingwin {

// How a download may go: the caller decides, nothing is read from the
// environment here.
struct CDownloadSettings {
    bool bOffline = false;                 // network refused; only the URL cache may answer
    qint64 nMaxBytes = 64LL * 1024 * 1024; // larger documents fail with E_FILE_TOO_LARGE
    int nConnectTimeoutMs = 30000;         // to reach the server
    int nStallTimeoutMs = 30000;           // with no byte arriving
    int nMaxRedirects = 10;
    QString strProxy; // "host:port"; empty connects directly
    QString strUserAgent = QStringLiteral("Lingwin/0.1");
};

// What a finished download hands back. The path is set only on success.
struct CDownloadResult {
    HRESULT hr = E_ABORT;
    QString strPath;
    QString strContentType;
    QString strCharset; // lower case, from the Content-Type; empty when none was declared
    long nHttpStatus = 0;
    bool bFromCache = false; // answered from the URL cache (fresh, offline or "not modified")
};

} // namespace lingwin
