#pragma once

#include <QByteArrayView>
#include <QString>

namespace lingwin {

// Text files that must come back byte for byte when written again (settings,
// shortcuts) are read with this: each byte outside a valid UTF-8 sequence
// reads as the lone surrogate U+DC80..U+DCFF, which valid UTF-8 never yields,
// and is written back as that byte. Valid UTF-8 reads as usual.
QString DecodeUtf8KeepingBytes(QByteArrayView bytes);
QByteArray EncodeUtf8KeepingBytes(QStringView text); // half characters of other kinds become U+FFFD

// Text read that way as it should be shown: kept bytes become U+FFFD.
QString Utf8ForDisplay(QStringView text);

} // namespace lingwin
