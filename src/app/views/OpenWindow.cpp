/*
 * Opens windows by identifier and registers them lazily: a table maps an identifier to a function
 * that makes its registry entry, and the registry does the opening.
 */
#include "app/views/OpenWindow.h"

#include "app/views/WindowRegistry.h"
#include "customtext/views/CustomTextManagerWindow.h"

#include <QHash>
#include <functional>

namespace tavlo {
namespace {

const QHash<QString, std::function<WindowRegistry::Window()>>& windowMakers()
{
    static const QHash<QString, std::function<WindowRegistry::Window()>> makers = {
        {QStringLiteral("TavloCustomTextsWindow"),
         [] {
             return WindowRegistry::Window{[]() -> QWidget* { return new CustomTextManagerWindow; }, true};
         }},
    };
    return makers;
}

}  // namespace

QWidget* openWindow(const QString& identifier)
{
    return openWindow(identifier, WindowRegistry::shared());
}

QWidget* openWindow(const QString& identifier, WindowRegistry& registry)
{
    // An entry already present wins over the table. An identifier found in neither is still passed
    // on, so the registry decides what an unknown one returns.
    if (!registry.contains(identifier)) {
        const auto maker = windowMakers().constFind(identifier);
        if (maker != windowMakers().constEnd())
            registry.registerWindow(identifier, (*maker)());
    }
    return registry.openWindow(identifier);
}

}  // namespace tavlo
