/*
 * Hosts one widget made by the factory and replaces it whenever the localization manager's update
 * counter changes. A locale change alone only sets the new locale on the existing content.
 */
#include "settings/views/AppLanguageObserver.h"

#include "settings/LocalizationManager.h"

#include <QVBoxLayout>

namespace tavlo {

AppLanguageObserver::AppLanguageObserver(Factory factory, QWidget* parent)
    : AppLanguageObserver(LocalizationManager::shared(), std::move(factory), parent)
{
}

AppLanguageObserver::AppLanguageObserver(LocalizationManager& localization, Factory factory, QWidget* parent)
    : QWidget(parent), localization_(localization), factory_(std::move(factory))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&localization_, &LocalizationManager::updateCounterChanged, this, &AppLanguageObserver::rebuild);
    connect(&localization_, &LocalizationManager::currentLocaleChanged, this, &AppLanguageObserver::applyLocale);
    rebuild();
}

void AppLanguageObserver::rebuild()
{
    if (QWidget* old = content_.data()) {
        layout()->removeWidget(old);
        // Deletion waits for the event loop, so the old content is hidden at once.
        old->hide();
        old->deleteLater();
    }
    content_ = factory_ ? factory_() : nullptr;
    if (!content_)
        return;
    applyLocale();
    layout()->addWidget(content_);
}

void AppLanguageObserver::applyLocale()
{
    setLocale(localization_.currentLocale());
    // rebuild() calls this before the content joins the layout, so the locale is set on it
    // directly instead of relying on inheritance.
    if (content_)
        content_->setLocale(localization_.currentLocale());
}

}  // namespace tavlo
