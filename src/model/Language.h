#pragma once
// Stand-in until the shared value types land.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

class Language {
public:
    enum Case { en, es, pt, fr, de, nl, sv, no, da, fi, it, gr, tr, cs, sk, hu, ro, bg, pl, ua, ru };
    constexpr Language(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }
    static std::optional<Language> fromRawValue(const QString& raw)
    {
        const qsizetype i = codes().indexOf(raw);
        if (i < 0)
            return std::nullopt;
        return Language(static_cast<Case>(i));
    }
    static const QList<Language>& allCases()
    {
        static const QList<Language> all = [] {
            QList<Language> l;
            for (int i = 0; i <= ru; ++i)
                l << Language(static_cast<Case>(i));
            return l;
        }();
        return all;
    }
    QString rawValue() const { return codes().at(case_); }

private:
    static const QStringList& codes()
    {
        static const QStringList c = QStringLiteral("en es pt fr de nl sv no da fi it gr tr cs sk hu ro bg pl ua ru").split(QLatin1Char(' '));
        return c;
    }
    Case case_;
};

}  // namespace tavlo
