#pragma once

// A loopback HTTP server whose answers the test writes by hand: each path has
// a handler that gets the socket and the request and may answer, stall, or
// reset the connection.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <sys/socket.h>

// Only the request line's path and the headers are kept; a body is never read.
struct CLoopbackRequest {
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // names in lower case
};

class CLoopbackServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(QTcpSocket*, const CLoopbackRequest&)>;

    CLoopbackServer() {
        connect(&m_server, &QTcpServer::newConnection, this, &CLoopbackServer::OnConnection);
        // Port 0 lets the system choose a free port, which Url reads back through serverPort.
        m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
    }

    QString Url(const QByteArray& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2")
            .arg(m_server.serverPort())
            .arg(QString::fromLatin1(path));
    }
    // A later Route for the same path replaces the earlier handler.
    void Route(const QByteArray& path, Handler handler) { m_routes[path] = std::move(handler); }
    const QList<CLoopbackRequest>& Requests() const { return m_requests; }
    // Counts recorded requests whose path matches exactly, query included, so "/page?x" does not
    // count for "/page".
    int Count(const QByteArray& path) const {
        int n = 0;
        for (const CLoopbackRequest& r : m_requests)
            n += r.path == path;
        return n;
    }

    // Content-Length and Connection: close are always appended. Passed headers must therefore end
    // in CRLF and must not contain these two themselves.
    static QByteArray Response(const QByteArray& status, const QByteArray& headers, const QByteArray& body) {
        return "HTTP/1.1 " + status + "\r\n" + headers +
               "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    // disconnectFromHost waits for pending data to be written before closing, so the response is
    // not cut off.
    static void Answer(QTcpSocket* socket, const QByteArray& response) {
        socket->write(response);
        socket->disconnectFromHost();
    }
    // Closes with a reset instead of an orderly end.
    static void Reset(QTcpSocket* socket) {
        // Lingering on with a zero timeout makes the close send a reset and discard unsent data.
        const linger hard{1, 0};
        ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        socket->abort();
    }

private:
    void OnConnection() {
        // Drains every pending connection per signal, since several can queue before it is
        // handled.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            // The buffer is shared with the lambda and collects partial reads until the header
            // block is complete.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                // Lines end in CRLF, so splitting on LF leaves a trailing CR, which trimmed
                // removes from header names and values.
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                // Cleared after each request, so bytes past the headers are dropped.
                buffer->clear();
                CLoopbackRequest request;
                // Takes the second space-separated field, e.g. "/page" from "GET /page HTTP/1.1".
                // A malformed line gives an empty path.
                request.path = lines.value(0).split(' ').value(1);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    // Skips lines with no colon or with an empty name.
                    if (colon > 0)
                        request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                               lines[i].mid(colon + 1).trimmed());
                }
                // Recorded before routing, so 404s and stalled requests are counted too.
                m_requests.append(request);
                const auto route = m_routes.constFind(request.path);
                if (route == m_routes.constEnd())
                    Answer(socket, Response("404 Not Found", "Content-Type: text/html\r\n", "not found"));
                else
                    route.value()(socket, request);
            });
        }
    }

    QTcpServer m_server;
    QHash<QByteArray, Handler> m_routes;
    QList<CLoopbackRequest> m_requests;
};
