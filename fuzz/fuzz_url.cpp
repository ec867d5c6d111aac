// Page addresses of any text: every helper copes, a file address always
// names an absolute path, and an address is the same document as itself.
#include <platform/UrlHelpers.h>

#include <cstdint>
#include <cstdlib>

using namespace lingwin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString address = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)CorrectIEUrlBug(address);
    const CUrlParts parts = SplitFragment(address);
    if (!parts.fragment.isEmpty() && !parts.fragment.startsWith(QLatin1Char('#')))
        std::abort();
    (void)NormalizeUrl(address);
    (void)StripFragment(address);
    int scheme = -2;
    (void)StripSchemePrefix(address, &scheme);
    if (scheme < -1 || scheme > 2)
        std::abort();
    if (address.startsWith(QLatin1String("file:")) && !LocalPathFromAddress(address).startsWith(QLatin1Char('/')))
        std::abort();
    if (!address.contains(QLatin1Char('%')) && DisplayUrl(address) != address)
        std::abort();
    if (!SameDocumentUrl(address, address))
        std::abort();
    return 0;
}
