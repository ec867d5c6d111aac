#pragma once

#include <QHash>
#include <QString>

namespace lingwin {

namespace mt {
class CComponentRegistry;
}

// Answers whether an engine component can be created, trying each class once
// and keeping the answer for the rest of the process.
class CComponentProbe {
public:
    explicit CComponentProbe(const mt::CComponentRegistry& components) : m_components(components) {}

    bool CanCreate(const QString& className);

private:
    const mt::CComponentRegistry& m_components;
    QHash<QString, bool> m_answers;
};

} // namespace lingwin
