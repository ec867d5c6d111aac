/*
 * Caches, per class name, whether the component registry could create that class, so each name is
 * tried at most once; negative answers are cached too.
 */
#include "app/ComponentProbe.h"

#include <mt/ComponentRegistry.h>

namespace lingwin {

bool CComponentProbe::CanCreate(const QString& className) {
    auto it = m_answers.constFind(className);
    if (it != m_answers.constEnd())
        return *it;
    const bool can = m_components.Create(className) != nullptr;
    m_answers.insert(className, can);
    return can;
}

} // namespace lingwin
