/*
 * Chooses a charset for a document's bytes, decodes them to text, and makes an HTML text's own
 * declaration say UTF-8. DecodeSource strips any byte-order mark. It then tries the mark's charset
 * alone, or else the <meta> declaration found by DeclaredHtmlCharset followed by the caller's
 * hint, decoding each through an ICU converter in IcuDecode. When none of them decodes, Detect
 * asks ICU's charset detector. A Qt UTF-8 check both rejects a false UTF-8 declaration and answers
 * detection before ICU is asked. DeclareUtf8 reuses the same <meta> pattern.
 */
#include "mt/Charset.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <memory>

namespace lingwin::mt {

namespace {

const QRegularExpression& MetaCharsetRe() {
    // <meta charset="x"> and <meta http-equiv="Content-Type" content="text/html; charset=x">
    static const QRegularExpression re(
        QStringLiteral("<meta\\b[^>]*?\\bcharset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:+-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Lower-cased, then compared exactly: "UTF-8" and "Utf8" pass, but other spellings such as "UTF_8"
// do not.
bool IsUtf8Name(const QString& cs) {
    const QString c = cs.toLower();
    return c == QLatin1String("utf-8") || c == QLatin1String("utf8");
}

// Qt's decoder checks the bytes in one stateless pass. An empty array counts as valid, so Detect
// names empty input UTF-8.
bool IsValidUtf8(const QByteArray& b) {
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder only runs when its result is taken.
    const QString decoded = dec.decode(b);
    return !dec.hasError();
}

bool IcuDecode(const QByteArray& bytes, const QString& charset, QString* out) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* conv = ucnv_open(charset.toLatin1().constData(), &err);
    if (U_FAILURE(err) || !conv)
        return false;
    std::unique_ptr<UConverter, void (*)(UConverter*)> guard(conv, ucnv_close);
    QString result;
    // Leaves room for two UTF-16 units per byte plus 16, e.g. 36 for 10 bytes. Output that would
    // exceed this makes ucnv_toUChars report an error, and the decode returns false.
    result.resize(bytes.size() * 2 + 16);
    err = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(conv, reinterpret_cast<UChar*>(result.data()), int32_t(result.size()),
                                    bytes.constData(), int32_t(bytes.size()), &err);
    if (U_FAILURE(err))
        return false;
    result.resize(n);
    *out = result;
    return true;
}

// Charsets the detector may name that cannot be a web page's without a
// byte-order mark: their ASCII is not ASCII, so markup and any Latin text
// would be lost. Noise (binary bytes) often looks most like these.
bool Implausible(const char* name) {
    const QByteArray n(name);
    return n.startsWith("UTF-16") || n.startsWith("UTF-32") || n.startsWith("IBM42");
}

// Never returns an empty name. It gives "UTF-8" for valid UTF-8, otherwise the best plausible
// detector match, otherwise windows-1252.
QString Detect(const QByteArray& bytes, bool html) {
    const QString fallback = QStringLiteral("windows-1252");
    if (IsValidUtf8(bytes))
        return QStringLiteral("UTF-8");
    UErrorCode err = U_ZERO_ERROR;
    UCharsetDetector* det = ucsdet_open(&err);
    if (U_FAILURE(err))
        return fallback;
    std::unique_ptr<UCharsetDetector, void (*)(UCharsetDetector*)> guard(det, ucsdet_close);
    // Judged by the text, not by the tags, which look alike in every charset.
    ucsdet_enableInputFilter(det, html);
    // The first megabyte tells as much as the whole.
    ucsdet_setText(det, bytes.constData(), int32_t(std::min<qsizetype>(bytes.size(), 1 << 20)), &err);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(det, &count, &err);
    // ICU lists matches best first. A failed setText leaves err set, so the loop never runs and
    // the fallback is used.
    for (int32_t i = 0; U_SUCCESS(err) && matches && i < count; ++i) {
        UErrorCode nameErr = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &nameErr);
        if (U_SUCCESS(nameErr) && name && !Implausible(name))
            return QString::fromLatin1(name);
    }
    return fallback;
}

} // namespace

QString DeclaredHtmlCharset(const QByteArray& head) {
    // Reads only the first 8192 bytes, as Latin-1 so that each byte is one character. For example,
    // charset="koi8-r" yields koi8-r, and no declaration yields an empty string.
    const auto m = MetaCharsetRe().match(QString::fromLatin1(head.left(8192)));
    return m.hasMatch() ? m.captured(1) : QString();
}

CDecodedSource DecodeSource(const QByteArray& bytes, bool html, const QString& hint) {
    CDecodedSource r;
    QByteArray body = bytes;
    QString charset;
    if (body.startsWith("\xEF\xBB\xBF")) {
        charset = QStringLiteral("UTF-8");
        body.remove(0, 3);
    } else if (body.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4))) {
        charset = QStringLiteral("UTF-32LE");
        body.remove(0, 4);
    } else if (body.startsWith("\xFF\xFE")) {
        charset = QStringLiteral("UTF-16LE");
        body.remove(0, 2);
    } else if (body.startsWith("\xFE\xFF")) {
        charset = QStringLiteral("UTF-16BE");
        body.remove(0, 2);
    }
    QStringList candidates;
    if (!charset.isEmpty())
        candidates << charset;
    if (charset.isEmpty() && html)
        candidates << DeclaredHtmlCharset(body);
    if (charset.isEmpty())
        candidates << hint;
    for (const QString& c : std::as_const(candidates)) {
        // A UTF-8 declaration that the bytes fail is passed over so detection gets its turn. The
        // first candidate ICU can open and decode wins.
        if (c.isEmpty() || (IsUtf8Name(c) && !IsValidUtf8(body)))
            continue;
        if (IcuDecode(body, c, &r.text)) {
            r.charset = c;
            break;
        }
    }
    if (r.charset.isEmpty()) {
        r.charset = Detect(body, html);
        // If ICU cannot use the detected name, the bytes are read as UTF-8 after all, with bad
        // sequences replaced.
        if (!IcuDecode(body, r.charset, &r.text)) {
            r.charset = QStringLiteral("UTF-8");
            r.text = QString::fromUtf8(body);
        }
    }
    r.text.remove(QChar(0));
    return r;
}

QString DeclareUtf8(const QString& html) {
    const auto m = MetaCharsetRe().match(html.left(8192));
    if (m.hasMatch()) {
        if (IsUtf8Name(m.captured(1)))
            return html;
        QString out = html;
        // Positions in the 8192-character prefix are also positions in the full text. For example,
        // <meta charset="windows-1251"> becomes <meta charset="utf-8">.
        out.replace(m.capturedStart(1), m.capturedLength(1), QStringLiteral("utf-8"));
        return out;
    }
    // The \b keeps <header> from matching, since "e" follows "head". Unlike the meta search, this
    // tag is searched in the whole text.
    static const QRegularExpression head(QStringLiteral("<head\\b[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto h = head.match(html);
    const QString meta = QStringLiteral("<meta charset=\"utf-8\">");
    if (h.hasMatch())
        return html.left(h.capturedEnd()) + meta + html.mid(h.capturedEnd());
    return meta + html;
}

} // namespace lingwin::mt
