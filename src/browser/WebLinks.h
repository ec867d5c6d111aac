#pragma once

#include <QList>
#include <QString>

namespace lingwin {

class CRegistry;

// The "World Wide Web" links of the help menu, kept under "WebLinks" as
// values "1" to "49" of the form "name;address".
class CWebLinks {
public:
    static constexpr unsigned kFirstId = 51400;
    static constexpr int kMaxLinks = 49;

    struct CLink {
        int number = 0; // the value's name; its command is kFirstId + number
        QString name;
        QString address;
    };

    // Reads the links; a missing key gives none.
    void Load(CRegistry& registry);
    const QList<CLink>& Links() const { return m_links; }
    // The link a command id opens; null for an id with no link.
    const CLink* Find(unsigned id) const;

private:
    QList<CLink> m_links;
};

} // namespace lingwin
