// Documents of any bytes, with any declared or announced charset, decode
// without a NUL left in the text, and a UTF-8 declaration goes in once.
#include <mt/Charset.h>

#include <cstdint>
#include <cstdlib>

using namespace lingwin::mt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte picks the kind of document and what its HTTP header said.
    static const char* const kHints[] = {"", "utf-8", "windows-1251", "koi8-r", "iso-8859-1",
                                         "shift_jis", "utf-16", "utf-32", "iso-2022-jp", "no-such-charset"};
    const bool html = data[0] & 1;
    const QString hint = QString::fromLatin1(kHints[(data[0] >> 1) % (sizeof kHints / sizeof *kHints)]);
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    const CDecodedSource decoded = DecodeSource(bytes, html, hint);
    if (decoded.text.contains(QChar(0)) || decoded.charset.isEmpty())
        std::abort();
    (void)DeclaredHtmlCharset(bytes);
    const QString declared = DeclareUtf8(decoded.text);
    if (DeclareUtf8(declared) != declared)
        std::abort();
    return 0;
}
