/*
 * Maps class names to factories. Registering a name again replaces its factory. Create returns
 * null for a name never registered, one since unregistered, or one whose factory is empty;
 * otherwise it returns whatever the factory gives.
 */
#include "mt/ComponentRegistry.h"

namespace lingwin::mt {

void CComponentRegistry::Register(const QString& className, Factory factory) {
    m_factories[className] = std::move(factory);
}

void CComponentRegistry::Unregister(const QString& className) {
    m_factories.erase(className);
}

bool CComponentRegistry::IsRegistered(const QString& className) const {
    return m_factories.count(className) > 0;
}

std::shared_ptr<QObject> CComponentRegistry::Create(const QString& className) const {
    auto it = m_factories.find(className);
    return it == m_factories.end() || !it->second ? nullptr : it->second();
}

} // namespace lingwin::mt
