#pragma once

#include <QString>

namespace lingwin {

// What a page opened from disk may read of the other files there. A page
// shows pictures, styles and fonts from anywhere, and the user goes to any
// file; but what a script could read back (a frame's document, a fetch) it
// gets only from below its own top page's folder, and never a folder's
// listing. A manual's frames and search index stay readable; /etc does not.
struct CLocalRequest {
    enum class EKind { Page, Frame, Readable, Other };
    QString topPage;   // the address of the pane's top document
    QString requested; // what is asked for
    EKind kind = EKind::Other;
    bool isFolder = false; // the requested path is a folder
};

bool LocalRequestAllowed(const CLocalRequest& request);

} // namespace lingwin
