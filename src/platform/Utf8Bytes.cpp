/*
 * Converts between raw bytes and QString so that invalid UTF-8 survives a read and a write.
 * DecodeUtf8KeepingBytes walks the bytes with Utf8Sequence, copying each valid sequence as one
 * code point and mapping each byte that starts no valid sequence to kKeptByte plus that byte.
 * EncodeUtf8KeepingBytes reverses this: it re-encodes ordinary characters with AppendUtf8 and
 * writes kept units back as their single byte. Utf8ForDisplay runs the encoder and then
 * QString::fromUtf8, which replaces the restored invalid bytes.
 */
#include "platform/Utf8Bytes.h"

namespace lingwin {

namespace {

constexpr char16_t kKeptByte = 0xDC00;

// Bytes below 0x80 always decode, so only 0x80..0xFF are ever kept, giving U+DC80..U+DCFF;
// U+DC00..U+DC7F fall outside this range and are handled as ordinary lone surrogates.
bool IsKeptByte(char16_t u) { return u >= kKeptByte + 0x80 && u <= kKeptByte + 0xFF; }

// The length of the valid UTF-8 sequence at `p` (`left` bytes there), or 0.
int Utf8Sequence(const unsigned char* p, qsizetype left, char32_t& cp) {
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    int len = 0;
    char32_t least = 0;
    // C0 and C1 are left out because they could only start overlong two-byte forms, and F5..FF
    // because they would go past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2, cp = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3, cp = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4, cp = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (left < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // For E2 82 AC, cp starts at 2, becomes 0x82, then 0x20AC, which is at least 0x800, so 3
        // is returned.
        cp = cp << 6 | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points past the last are not UTF-8.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

void AppendUtf8(char32_t cp, QByteArray& out) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

QString DecodeUtf8KeepingBytes(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const int len = Utf8Sequence(p + i, bytes.size() - i, cp);
        if (len == 0) {
            // Only one byte is consumed, so the next byte is tried as a fresh start: E2 82 41
            // gives U+DCE2, U+DC82, then 'A'.
            out += QChar(char16_t(kKeptByte + p[i++]));
            continue;
        }
        if (QChar::requiresSurrogates(cp)) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(char16_t(cp));
        }
        i += len;
    }
    return out;
}

QByteArray EncodeUtf8KeepingBytes(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            AppendUtf8(QChar::surrogateToUcs4(u, text[++i].unicode()), out);
        } else if (IsKeptByte(u)) {
            out += char(u - kKeptByte);
        } else {
            // Half a character has no UTF-8 form.
            AppendUtf8(QChar::isSurrogate(u) ? char32_t(0xFFFD) : char32_t(u), out);
        }
    }
    return out;
}

QString Utf8ForDisplay(QStringView text) { return QString::fromUtf8(EncodeUtf8KeepingBytes(text)); }

} // namespace lingwin
