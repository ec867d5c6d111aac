#pragma once

// --help and --version, answered alike by every command-line tool before
// anything else is looked at (no engine, no settings are opened for them).
#include <lingwin/Version.h>

#include <cstdio>
#include <cstring>

namespace lingwin {

// Returns true when --help/-h or --version/-v was given, after printing the
// help text or "NAME (Lingwin) VERSION" on standard output.
inline bool AnswerInfoSwitch(int argc, char** argv, const char* program, const char* help) {
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--")) // what follows is data, never a switch
            return false;
        if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
            std::printf("%s (%s) %s\n", program, LINGWIN_PRODUCT_NAME, LINGWIN_VERSION);
            return true;
        }
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(help, stdout);
            return true;
        }
    }
    return false;
}

} // namespace lingwin
