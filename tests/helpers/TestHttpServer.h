#pragma once

// A small HTTP server on the loopback address for tests: pages are set per
// path, every request is recorded, and a path can be made slow.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

struct CTestRequest {
    QByteArray method;
    QByteArray path; // with the query
    QByteArray body;
    QByteArray headers; // the header lines as they came
    // Matches the name whatever its letter case and returns the first match trimmed, which also
    // drops the '\r'; it returns empty when the header is missing.
    QByteArray Header(const QByteArray& name) const {
        for (const QByteArray& line : headers.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

class CTestHttpServer : public QObject {
    Q_OBJECT
public:
    explicit CTestHttpServer(QObject* parent = nullptr) : QObject(parent) {
        connect(&m_server, &QTcpServer::newConnection, this, &CTestHttpServer::OnConnection);
        // Port 0 lets the system choose a free port; Url reads it back.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString Url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    void SetPage(const QByteArray& path, const QByteArray& body, const QByteArray& type = "text/html; charset=utf-8",
                 int delayMs = 0) {
        m_pages[path] = {type, body, delayMs};
    }

    // A page whose body depends on the request (its cookies, its method).
    void SetResponder(const QByteArray& path, std::function<QByteArray(const CTestRequest&)> body,
                      const QByteArray& type = "text/html; charset=utf-8") {
        // Respond looks in m_pages first, so a responder path still needs an entry here for its
        // type; the body stored here is empty.
        m_pages[path] = {type, {}, 0};
        m_responders[path] = std::move(body);
    }

    // After `answers` replies the path's requests are cut off without one, as
    // a server that went away does, or (`hang`) never answered at all.
    void SetAnswerLimit(const QByteArray& path, int answers, bool hang = false) {
        // For example, answers = 2: the first two requests are answered and the third is cut off,
        // because the count is checked before it is lowered.
        m_answerLimits[path] = answers;
        m_hangs[path] = hang;
    }

    const QList<CTestRequest>& Requests() const { return m_requests; }
    int CountRequests(const QByteArray& method, const QByteArray& pathPrefix) const {
        int n = 0;
        for (const CTestRequest& r : m_requests)
            n += r.method == method && r.path.startsWith(pathPrefix);
        return n;
    }

Q_SIGNALS:
    void Requested(const CTestRequest& request);

private:
    struct Page {
        QByteArray type;
        QByteArray body;
        int delayMs = 0;
    };

    void OnConnection() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // Parented to the server, so sockets that are still open are deleted along with it.
            socket->setParent(this);
            // Shared with the lambda, so each connection keeps its own partial request between
            // readyRead calls.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
                if (headerEnd < 0)
                    return;
                const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
                qsizetype length = 0;
                for (const QByteArray& line : lines)
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                // Waits until the whole body has arrived: the headers, 4 bytes of "\r\n\r\n", then
                // length bytes.
                if (buffer->size() < headerEnd + 4 + length)
                    return;
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                CTestRequest request{first.value(0), first.value(1), buffer->mid(headerEnd + 4, length),
                                     buffer->left(headerEnd)};
                // Emptied so that a further request on the same connection is parsed from its
                // start.
                buffer->clear();
                m_requests.append(request);
                Q_EMIT Requested(request);
                Respond(socket, request);
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void Respond(QTcpSocket* socket, const CTestRequest& request) {
        const QByteArray path = request.path.split('?').value(0);
        // Post-decrement: the value before lowering is compared, so a limit of 0 cuts off the
        // first request.
        if (auto limit = m_answerLimits.find(path); limit != m_answerLimits.end() && limit.value()-- <= 0) {
            // With hang set, no reply is sent and the socket is left open.
            if (!m_hangs.value(path))
                socket->abort();
            return;
        }
        auto it = m_pages.constFind(path);
        QByteArray response;
        int delay = 0;
        if (it == m_pages.constEnd()) {
            response = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n"
                       "Connection: close\r\n\r\nnot found";
        } else {
            delay = it->delayMs;
            const auto responder = m_responders.constFind(path);
            const QByteArray body = responder == m_responders.constEnd() ? it->body : (*responder)(request);
            response = "HTTP/1.1 200 OK\r\nContent-Type: " + it->type +
                       "\r\nCache-Control: no-store\r\nContent-Length: " + QByteArray::number(body.size()) +
                       "\r\nConnection: close\r\n\r\n" + body;
        }
        // The socket is the timer's context, so a socket deleted during the delay gets no write.
        QTimer::singleShot(delay, socket, [socket, response] {
            socket->write(response);
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QHash<QByteArray, Page> m_pages;
    QHash<QByteArray, std::function<QByteArray(const CTestRequest&)>> m_responders;
    QHash<QByteArray, int> m_answerLimits;
    QHash<QByteArray, bool> m_hangs;
    QList<CTestRequest> m_requests;
};
