#pragma once
// Stand-in until the shared value types land.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

class TypingFont {
public:
    enum Case { systemMono, jetBrainsMono, firaCode, cascadiaMono, victorMono, openDyslexic };
    constexpr TypingFont(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }
    static std::optional<TypingFont> fromRawValue(const QString& raw)
    {
        const qsizetype i = names().indexOf(raw);
        if (i < 0)
            return std::nullopt;
        return TypingFont(static_cast<Case>(i));
    }
    QString rawValue() const { return names().at(case_); }

private:
    static const QStringList& names()
    {
        static const QStringList n = {QStringLiteral("System Mono"), QStringLiteral("JetBrains Mono"),
                                      QStringLiteral("Fira Code"), QStringLiteral("Cascadia Mono"),
                                      QStringLiteral("Victor Mono"), QStringLiteral("OpenDyslexic")};
        return n;
    }
    Case case_;
};

}  // namespace tavlo
