// Prints the stored colours of the sixteen themes as two Markdown tables of
// eight themes each, one row per stored role, for review against the design
// tables.
#include "settings/ThemeId.h"

#include <QByteArray>
#include <QStringList>
#include <cstdio>
#include <cstring>

using namespace tavlo;

namespace {

// The name of a case as written in code.
const char* caseName(ThemeId theme)
{
    // There is no default label, so compilers that check enum switches can warn when a new theme
    // has no name here.
    switch (ThemeId::Case(theme)) {
    case ThemeId::tavlo:
        return "tavlo";
    case ThemeId::tavloRose:
        return "tavloRose";
    case ThemeId::tavloRoseLight:
        return "tavloRoseLight";
    case ThemeId::tavloMatcha:
        return "tavloMatcha";
    case ThemeId::macchiato:
        return "macchiato";
    case ThemeId::frappe:
        return "frappe";
    case ThemeId::latte:
        return "latte";
    case ThemeId::ayu:
        return "ayu";
    case ThemeId::dracula:
        return "dracula";
    case ThemeId::everforest:
        return "everforest";
    case ThemeId::gruvbox:
        return "gruvbox";
    case ThemeId::kanagawa:
        return "kanagawa";
    case ThemeId::nord:
        return "nord";
    case ThemeId::rosePine:
        return "rosePine";
    case ThemeId::solarized:
        return "solarized";
    case ThemeId::tokyoNight:
        return "tokyoNight";
    }
    // Reached only by a value that matches no case; the column heading then reads `?`.
    return "?";
}

QString hex(const QColor& color)
{
    // HexRgb gives "#rrggbb" without alpha, and mid(1) drops the "#": "#1e1e2e" becomes "1E1E2E",
    // and a half-transparent colour prints the same as an opaque one.
    return color.name(QColor::HexRgb).mid(1).toUpper();
}

// The heading, the rule and each row need the same number of cells, two plus one per theme, or the
// Markdown table breaks.
QString table(const QList<ThemeId>& themes)
{
    QStringList header{QStringLiteral("#"), QStringLiteral("role")};
    QStringList rule{QStringLiteral("---"), QStringLiteral("---")};
    QList<ThemeColors> palettes;
    for (ThemeId theme : themes) {
        header << QStringLiteral("`%1`").arg(QLatin1String(caseName(theme)));
        rule << QStringLiteral("---");
        // Kept in the order of the headings, since a colour is matched to its theme by column
        // position alone.
        palettes << theme.colors();
    }
    auto line = [](const QStringList& cells) {
        return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
    };
    QString out = line(header);
    out += QLatin1Char('|') + rule.join(QLatin1Char('|')) + QStringLiteral("|\n");
    // Relies on the stored roles being the first entries of kThemeColorRoles; later entries are
    // not printed.
    for (int role = 0; role < kStoredThemeColorRoles; ++role) {
        QStringList cells{QString::number(role + 1),
                          QStringLiteral("`%1`").arg(QLatin1String(kThemeColorRoles[role].name))};
        // Each role entry holds a pointer to a ThemeColors member, so the loop reads every colour
        // without naming a field.
        for (const ThemeColors& palette : palettes)
            cells << hex(palette.*kThemeColorRoles[role].member);
        out += line(cells);
    }
    return out;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2 || std::strcmp(argv[1], "--markdown") != 0) {
        std::fprintf(stderr, "usage: tavlo-themes --markdown\n");
        return 2;
    }
    // Columns follow this order: indexes 0 to 7 fill the first table, and everything from 8 on
    // goes to the second.
    const QList<ThemeId>& all = ThemeId::allCases();
    const QString out = QStringLiteral("Stored colours, first eight themes:\n\n") + table(all.mid(0, 8))
                        + QStringLiteral("\nStored colours, last eight themes:\n\n") + table(all.mid(8));
    const QByteArray bytes = out.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    return 0;
}
