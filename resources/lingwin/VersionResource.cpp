/*
 * Holds the program's version block as one string literal whose fields are separated by NUL
 * characters, and hands out its address and size to the version reader.
 */
#include "lingwin/VersionResource.h"

#include "lingwin/Version.h"

namespace lingwin {

namespace {
// Adjacent literals concatenate, so each "\0" ends a field. The last field's explicit "\0" plus
// the literal's own terminator leave two NULs in a row, the empty field that readers take as the
// end of the block.
#define LINGWIN_VERSION_FIELDS                                                                                      \
    "LINGWIN-VERSIONINFO\0"                                                                                         \
    "Signature=FEEF04BD\0"                                                                                          \
    "FileVersion=" LINGWIN_VERSION ".0\0"                                                                           \
    "ProductVersion=" LINGWIN_VERSION "\0"                                                                          \
    "Translation=0419 04E3\0"                                                                                       \
    "CompanyName=Lingwin\0"                                                                                         \
    "FileDescription=Переводчик веб-страниц\0"                                                                      \
    "InternalName=lingwin\0"                                                                                        \
    "LegalCopyright=© Разработчики Lingwin\0"                                                                       \
    "ProductName=" LINGWIN_PRODUCT_NAME "\0"

// Kept in the file even though nothing refers to it by name: readers find it by its marker.
[[gnu::used]] const char kBlock[] = LINGWIN_VERSION_FIELDS;
} // namespace

// The size is sizeof the array, so it counts both final NULs; a null size pointer just skips
// reporting it.
const char* VersionResource(std::size_t* size) {
    if (size)
        *size = sizeof(kBlock);
    return kBlock;
}

} // namespace lingwin
