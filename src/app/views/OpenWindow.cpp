#include "app/views/OpenWindow.h"

#include "app/views/WindowRegistry.h"
#include "customtext/CustomTextManagerState.h"
#include "customtext/CustomTextStore.h"
#include "platform/Localized.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>
#include <functional>

namespace tavlo {
namespace {

const QHash<QString, std::function<WindowRegistry::Window()>>& windowMakers()
{
    static const QHash<QString, std::function<WindowRegistry::Window()>> makers = {
        {QStringLiteral("TavloCustomTextsWindow"),
         [] { return WindowRegistry::Window{makeLibraryPlaceholderWindow, false}; }},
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
    if (!registry.contains(identifier)) {
        const auto maker = windowMakers().constFind(identifier);
        if (maker != windowMakers().constEnd())
            registry.registerWindow(identifier, (*maker)());
    }
    return registry.openWindow(identifier);
}

QWidget* makeLibraryPlaceholderWindow()
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(localized(QStringLiteral("toolbar.info.myTexts.title"), QStringLiteral("Custom Texts")));
    window->resize(640, 420);
    auto* layout = new QVBoxLayout(window);
    auto* name = new QLabel(window);
    name->setObjectName(QStringLiteral("selectedText"));
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    CustomTextManagerState& state = CustomTextManagerState::shared();
    const auto follow = [name, &state] {
        const std::optional<QString> id = state.selectedTextId();
        name->setText(id ? CustomTextStore::shared().textName(*id).value_or(QString()) : QString());
    };
    QObject::connect(&state, &CustomTextManagerState::selectedTextIdChanged, name, follow);
    follow();
    return window;
}

}  // namespace tavlo
