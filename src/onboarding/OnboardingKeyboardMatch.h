#pragma once

#include "keyboard/LogicalKeyboardLayout.h"
#include "keyboard/PhysicalLayout.h"
#include "model/Language.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavlo {

class KeyboardLayoutProvider;

// The rules of the tour's keyboard-match page, apart from its widgets. Pure
// but for reading the provider; GUI thread where a provider is involved.
namespace OnboardingKeyboardMatch {

// The typing languages the user's language tags name, in their order, each
// once, English appended when not named: each tag split at every "-" with
// empty pieces dropped, its first piece lower-cased, "uk" read as "ua" and
// "el" as "gr". Never empty.
QList<Language> suggestedLanguages(const QStringList& preferredTags);
// Every language not suggested, in case order.
QList<Language> moreLanguages(const QList<Language>& suggested);
// The layouts of the language on the shape; when there are none, the one
// layout of `layoutId`; when that is unknown too, nothing.
QList<LogicalKeyboardLayout> layoutChoices(const KeyboardLayoutProvider& provider, const QString& languageId,
                                           const QString& layoutId, PhysicalLayout physical);
// The layout's name, or the id itself for an unknown one.
QString selectedLayoutName(const KeyboardLayoutProvider& provider, const QString& layoutId);
// The preview's accessible value: language name (English's for an unknown
// code), layout name, then "ISO" or "ANSI" (never translated).
QString previewValue(const QString& languageId, const QString& layoutName, PhysicalLayout physical);

// The Return key: what the preview marks on every layout and shape.
inline constexpr quint16 kReturnKeyCode = 36;

}  // namespace OnboardingKeyboardMatch

}  // namespace tavlo
