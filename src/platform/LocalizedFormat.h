#pragma once

#include "platform/Localized.h"

#include <QString>
#include <concepts>
#include <initializer_list>
#include <variant>

namespace tavlo {

// One argument of a localized text: a string, an integer or a double.
class FormatArgument {
public:
    FormatArgument(const QString& text) : value_(text) {}
    FormatArgument(const char* utf8) : value_(QString::fromUtf8(utf8)) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArgument(T number)
        : value_(static_cast<qint64>(number))
    {
    }
    FormatArgument(double number) : value_(number) {}
    FormatArgument(float number) : value_(static_cast<double>(number)) {}

    const std::variant<QString, qint64, double>& value() const { return value_; }

private:
    std::variant<QString, qint64, double> value_;
};

// Fills a looked-up text with its arguments. Understands "%@" (any argument
// as text), "%d", "%ld", "%lld" (integers as plain decimals, no grouping),
// "%f" and "%.Nf" (fixed point, dot as separator), "%%", and the positional
// forms "%1$@", "%2$lld", "%1$.1f" so a translation can reorder arguments.
// A specifier without a matching argument, or one it does not know, stays in
// the text as written.
QString formatLocalizedText(const QString& format, std::initializer_list<FormatArgument> arguments);

// localizedFormat("wordset.topTier", "Top %@", {variant}): the key and its
// English default stay literals at the call site, as with localized().
inline QString localizedFormat(const QString& key, const QString& englishDefault,
                               std::initializer_list<FormatArgument> arguments)
{
    return formatLocalizedText(localized(key, englishDefault), arguments);
}

// The ending that makes a counted English noun plural: none for one, else
// the interface language's ("s" in English; empty where the translation
// words the count so that no ending is needed, "Sitzungen: %lld%@").
inline QString pluralSuffix(qint64 count)
{
    return count == 1 ? QString() : localized(QStringLiteral("common.pluralSuffix"), QStringLiteral("s"));
}

}  // namespace tavlo
