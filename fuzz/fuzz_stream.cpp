// The pipeline's stream format: tokens, escapes, superblanks, the cuts into
// blocks and sentences, and the passes before and after translation. Only the
// functions of mt/StreamText.h, so that this file outlives changes inside it.
#include <mt/StreamText.h>

#include <cstdint>
#include <cstdlib>

using namespace lingwin::mt;

namespace {

QByteArray Joined(const QList<QByteArray>& parts) {
    QByteArray all;
    for (const QByteArray& p : parts)
        all += p;
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int blockBytes = 1 + data[0] % 64;
    const QByteArray stream(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    // Tokens cover the stream exactly.
    QByteArray tokens;
    for (const CStreamToken& t : TokenizeStream(stream)) {
        tokens += t.raw;
        (void)UnescapeStream(t.raw);
    }
    if (tokens != stream)
        std::abort();

    // Text escapes and comes back; a superblank holds any text as one token.
    const QString text = QString::fromUtf8(stream);
    if (UnescapeStream(EscapeStreamText(text)) != text)
        std::abort();
    const QByteArray blank = MakeSuperblank(text);
    const QList<CStreamToken> blankTokens = TokenizeStream(blank);
    if (blankTokens.size() != 1 || !blankTokens[0].blank || blankTokens[0].raw != blank ||
        UnescapeStream(blank.mid(1, blank.size() - 2)) != text)
        std::abort();

    // Cuts lose nothing.
    if (Joined(SplitStream(stream, blockBytes)) != stream || Joined(SplitSentences(stream)) != stream)
        std::abort();
    if (BlockBytesFor(stream.size(), blockBytes, 4) > blockBytes)
        std::abort();

    CMarkupStyle style;
    style.useColors = data[0] & 1;
    style.html = data[0] & 2;
    (void)ProtectStream(stream, {QStringLiteral("Lingwin"), text.left(8)}, style);
    CWordList words;
    (void)ReformatStream(stream, style, &words);
    StreamWords(stream, &words);
    return 0;
}
