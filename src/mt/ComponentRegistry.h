#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace lingwin::mt {

// Class names of the engine's components, as messages show them.
inline constexpr const char* kDirectionsClass = "VeltaCtlDirections";
inline constexpr const char* kFTManagerClass = "VeltaFTManager";
inline constexpr const char* kSearchClass = "VeltaSearch";
inline constexpr const char* kPageParamsClass = "VeltaPageParams";
inline constexpr const char* kFontSubstClass = "VeltaFontSubst";
inline constexpr const char* kDictEditorClass = "VeltaDictEditor";

// The engine's components by class name. A class that is not registered, or
// whose factory gives nothing, "cannot be created", as when a component of the
// suite is not installed.
class CComponentRegistry {
public:
    using Factory = std::function<std::shared_ptr<QObject>()>;

    void Register(const QString& className, Factory factory);
    void Unregister(const QString& className);
    bool IsRegistered(const QString& className) const;

    std::shared_ptr<QObject> Create(const QString& className) const;

    template <class T> std::shared_ptr<T> Create(const QString& className) const {
        return std::dynamic_pointer_cast<T>(Create(className));
    }

private:
    std::map<QString, Factory> m_factories;
};

} // namespace lingwin::mt
