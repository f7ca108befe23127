#pragma once

#include <QString>
#include <optional>

class QDialog;
class QWidget;

namespace tavlo {

// The Profiles menu's modal questions; tests put fakes in. GUI thread.
class ProfileDialogs {
public:
    virtual ~ProfileDialogs() = default;
    // The field's text as entered when OK ended it; none for Cancel.
    virtual std::optional<QString> askName(const QString& title, const QString& message,
                                           const QString& initialText) = 0;
    virtual void showWriteError(const QString& title, const QString& message) = 0;
    // True when Delete ended it.
    virtual bool confirmDeletion(const QString& title, const QString& message) = 0;
};

// The real ones: an application-modal name prompt and two warning boxes.
class ModalProfileDialogs final : public ProfileDialogs {
public:
    std::optional<QString> askName(const QString& title, const QString& message, const QString& initialText) override;
    void showWriteError(const QString& title, const QString& message) override;
    bool confirmDeletion(const QString& title, const QString& message) override;

    // The name prompt, not yet run: the title as its message, the message as
    // informative text, a 240 × 24 field with the placeholder and the focus,
    // OK (default) and Cancel.
    static QDialog* makeNamePrompt(const QString& title, const QString& message, const QString& initialText,
                                   QWidget* parent = nullptr);
};

}  // namespace tavlo
