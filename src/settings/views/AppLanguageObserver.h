#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace tavlo {

class LocalizationManager;

// Hosts a window's root content and rebuilds it from `factory` whenever the
// interface language changes (the manager's update counter), so every text,
// and the content's transient state with it, comes back in the new language.
// The content formats with the manager's current locale.
class AppLanguageObserver : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*()>;

    explicit AppLanguageObserver(Factory factory, QWidget* parent = nullptr);
    AppLanguageObserver(LocalizationManager& localization, Factory factory, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

    // Replaces the content with a fresh one from the factory. The old one is
    // taken out, hidden and deleted once control is back in the event loop:
    // a control of it may have caused this rebuild from its own signal.
    void rebuild();

private:
    void applyLocale();

    LocalizationManager& localization_;
    Factory factory_;
    QPointer<QWidget> content_;
};

}  // namespace tavlo
