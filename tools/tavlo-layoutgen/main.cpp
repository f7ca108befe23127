// Writes the logical keyboard layouts the app ships ("<id>.json" for every
// layout identifier the program refers to) from Debian's xkb-data, read
// through libxkbcommon. Run by hand; the output is committed under
// resources/Layouts (see README.md beside this file).
//
//   tavlo-layoutgen --out DIR [--xkb-root DIR] [--verbose]
//
// Each layout is compiled with rules "evdev", model "pc105" and no options.
// Levels 1 to 4 of the first group become normal, shifted, option and
// optionShift (AltGr stands for Option). Keys travel XKB name → keymap
// keycode → evdev code → NativeKeyMap, the same road as key events, so files,
// events and drawn rows agree on every code.
#include "keyboard/LogicalKeyboardLayout.h"
#include "keyboard/NativeKeyMap.h"
#include "keyboard/PhysicalKeySet.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <xkbcommon/xkbcommon.h>

using namespace tavlo;

namespace {

using Mapping = LogicalKeyboardLayout::KeyMapping;

struct LayoutRow {
    const char* id;
    const char* language;
    const char* xkbLayout;   // nullptr: the layout built into the program
    const char* xkbVariant;  // "" for the layout's default
    const char* name;
};

// Every layout identifier the program refers to: the default layout of each
// typing language and every layout an input source maps to. The "_ext"
// layouts stand for platform layouts that differ from their base only in the
// Option layers, which no XKB variant matches, so they share the base's keys.
constexpr LayoutRow kLayouts[] = {
    {"qwerty_en", "en", nullptr, nullptr, "QWERTY (US)"},
    {"qwerty_uk_en", "en", "gb", "mac", "QWERTY (UK)"},
    {"qwerty_intl_en", "en", "us", "intl", "QWERTY (US International)"},
    {"dvorak_en", "en", "us", "dvorak", "Dvorak"},
    {"colemak_en", "en", "us", "colemak", "Colemak"},
    {"qwertz_de", "de", "de", "mac", "QWERTZ (German)"},
    {"qwertz_at_de", "de", "at", "mac", "QWERTZ (Austrian)"},
    {"qwertz_ch_de", "de", "ch", "de_mac", "QWERTZ (Swiss German)"},
    {"azerty_fr", "fr", "fr", "mac", "AZERTY (French)"},
    {"azerty_pc_fr", "fr", "fr", "", "AZERTY (French PC)"},
    {"azerty_be_fr", "fr", "be", "", "AZERTY (Belgian)"},
    {"qwerty_ca_fr", "fr", "ca", "fr", "QWERTY (Canadian French)"},
    {"qwertz_ch_fr", "fr", "ch", "fr_mac", "QWERTZ (Swiss French)"},
    {"italiano_it", "it", "it", "mac", "Italian"},
    {"qwerty_es", "es", "es", "mac", "QWERTY (Spanish)"},
    {"qwerty_iso_es", "es", "es", "", "QWERTY (Spanish ISO)"},
    {"qwerty_latam_es", "es", "latam", "", "QWERTY (Latin American)"},
    // Dead keys on the plain layer (US International) …
    {"brazilian_pt", "pt", "us", "intl", "Brazilian"},
    {"brazilian_abnt2_pt", "pt", "br", "abnt2", "Brazilian ABNT2"},
    // … and on Option (dead acute, circumflex, tilde, diaeresis, grave; ç).
    {"brazilian_pro_pt", "pt", "us", "mac", "Brazilian Pro"},
    {"portuguese_pt", "pt", "pt", "mac", "Portuguese"},
    {"qwerty_nl", "nl", "nl", "mac", "QWERTY (Dutch)"},
    {"qwerty_sv", "sv", "se", "mac", "QWERTY (Swedish)"},
    {"qwerty_no", "no", "no", "mac", "QWERTY (Norwegian)"},
    {"qwerty_ext_no", "no", "no", "mac", "QWERTY (Norwegian Extended)"},
    {"qwerty_da", "da", "dk", "mac", "QWERTY (Danish)"},
    {"qwerty_fi", "fi", "fi", "mac", "QWERTY (Finnish)"},
    {"qwerty_ext_fi", "fi", "fi", "mac", "QWERTY (Finnish Extended)"},
    {"greek_gr", "gr", "gr", "", "Greek"},
    {"turkish_f_tr", "tr", "tr", "f", "Turkish F"},
    {"turkish_q_tr", "tr", "tr", "", "Turkish Q"},
    {"polish_214_pl", "pl", "pl", "qwertz", "Polish (QWERTZ)"},
    {"polish_prog_pl", "pl", "pl", "", "Polish Pro"},
    {"qwertz_cs", "cs", "cz", "", "QWERTZ (Czech)"},
    {"qwerty_cs", "cs", "cz", "qwerty-mac", "QWERTY (Czech)"},
    {"qwertz_sk", "sk", "sk", "", "QWERTZ (Slovak)"},
    {"qwerty_sk", "sk", "sk", "qwerty", "QWERTY (Slovak)"},
    {"qwertz_hu", "hu", "hu", "", "QWERTZ (Hungarian)"},
    {"romanian_prog_ro", "ro", "ro", "", "Romanian Programmers"},
    {"romanian_std_ro", "ro", "ro", "std", "Romanian Standard"},
    {"bulgarian_bg", "bg", "bg", "bds", "Bulgarian"},
    {"phonetic_bg", "bg", "bg", "phonetic", "Bulgarian Phonetic"},
    {"jcuken_mac_ua", "ua", "ua", "macOS", "Ukrainian (Mac)"},
    {"jcuken_win_ua", "ua", "ua", "winkeys", "Ukrainian (PC)"},
    {"jcuken_mac_ru", "ru", "ru", "mac", "Russian (Mac)"},
    {"jcuken_win_ru", "ru", "ru", "winkeys", "Russian (PC)"},
    {"phonetic_ru", "ru", "ru", "phonetic_mac", "Russian Phonetic"},
};

// The character keys the keyboard draws, in ISO row order (the space bar
// aside: it always types a space).
const QList<quint16>& drawnKeyCodes()
{
    static const QList<quint16> codes = [] {
        QList<quint16> c;
        for (const QList<KeyDefinition>& row : isoKeyRows().rows) {
            for (const KeyDefinition& key : row) {
                if (key.isPrimary && !key.isHidden && key.keyCode != 49)
                    c.append(key.keyCode);
            }
        }
        return c;
    }();
    return codes;
}

// The XKB names of those keys.
QList<QByteArray> xkbKeyNames()
{
    QList<QByteArray> names{"TLDE", "BKSL", "LSGT"};
    const auto addRow = [&](const char* prefix, int count) {
        for (int i = 1; i <= count; ++i)
            names.append(QByteArray(prefix) + QByteArray::number(i).rightJustified(2, '0'));
    };
    addRow("AE", 12);
    addRow("AD", 12);
    addRow("AC", 11);
    addRow("AB", 10);
    return names;
}

// The dead keys the character resolver composes, as the spacing accents it
// knows them by. Any other dead keysym composes nothing here and is left out.
std::optional<QString> deadKeyCharacter(xkb_keysym_t keysym, bool greek)
{
    switch (keysym) {
    case XKB_KEY_dead_acute:
        // Greek letters take the tonos, not the Latin acute.
        return greek ? QStringLiteral("\u0384") : QStringLiteral("\u00B4");
    case XKB_KEY_dead_grave:
        return QStringLiteral("`");
    case XKB_KEY_dead_circumflex:
        return QStringLiteral("^");
    case XKB_KEY_dead_diaeresis:
        return QStringLiteral("\u00A8");
    case XKB_KEY_dead_tilde:
        return QStringLiteral("~");
    case XKB_KEY_dead_caron:
        return QStringLiteral("\u02C7");
    case XKB_KEY_dead_cedilla:
        return QStringLiteral("\u00B8");
    default:
        return std::nullopt;
    }
}

QString keysymName(xkb_keysym_t keysym)
{
    char buffer[64];
    return xkb_keysym_get_name(keysym, buffer, sizeof buffer) > 0 ? QString::fromLatin1(buffer)
                                                                  : QStringLiteral("0x%1").arg(keysym, 0, 16);
}

struct ContextDeleter {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
using Context = std::unique_ptr<xkb_context, ContextDeleter>;
using Keymap = std::unique_ptr<xkb_keymap, KeymapDeleter>;

class Generator {
public:
    Generator(const QString& xkbRoot, bool verbose) : verbose_(verbose)
    {
        // Only the given tree: no user folders, no XKB_DEFAULT_* from the
        // environment, so every run on the same xkb-data writes the same bytes.
        context_.reset(
            xkb_context_new(xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES)));
        if (!context_)
            throw std::runtime_error("cannot create an XKB context");
        if (!xkb_context_include_path_append(context_.get(), QFile::encodeName(xkbRoot).constData()))
            throw std::runtime_error(qPrintable(QStringLiteral("cannot use the XKB tree %1").arg(xkbRoot)));
        // Each name must reach a key of its own (checked per keymap), so
        // equal counts mean every drawn key is read.
        if (xkbKeyNames().size() != drawnKeyCodes().size())
            throw std::runtime_error("the XKB key names do not match the drawn character keys");
    }

    LogicalKeyboardLayout make(const LayoutRow& row)
    {
        if (!row.xkbLayout) {
            LogicalKeyboardLayout layout = LogicalKeyboardLayout::builtIn();
            checkRow(layout, row);
            return layout;
        }
        const xkb_rule_names names{"evdev", "pc105", row.xkbLayout, row.xkbVariant, ""};
        const Keymap keymap(xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!keymap)
            throw std::runtime_error(qPrintable(QStringLiteral("%1: cannot compile %2").arg(row.id, sourceName(row))));

        const bool greek = qstrcmp(row.language, "gr") == 0;
        QHash<quint16, Mapping> byCode;
        for (const QByteArray& name : xkbKeyNames()) {
            const xkb_keycode_t keycode = xkb_keymap_key_by_name(keymap.get(), name.constData());
            const std::optional<quint16> code =
                keycode == XKB_KEYCODE_INVALID ? std::nullopt : NativeKeyMap::keyCodeForXkb(keycode);
            if (!code || !drawnKeyCodes().contains(*code) || byCode.contains(*code))
                throw std::runtime_error(qPrintable(QStringLiteral("%1: key <%2> reaches no drawn key of its own")
                                                        .arg(row.id, QString::fromLatin1(name))));
            if (std::optional<Mapping> mapping = readKey(keymap.get(), keycode, *code, greek, row.id, name))
                byCode.insert(*code, *std::move(mapping));
            else
                byCode.insert(*code, Mapping{});  // marks the code as taken
        }

        LogicalKeyboardLayout layout;
        layout.id = QString::fromLatin1(row.id);
        layout.name = QString::fromUtf8(row.name);
        layout.layoutFamily = layout.id.section(QLatin1Char('_'), 0, 0);
        layout.language = QString::fromLatin1(row.language);
        layout.compatiblePhysical = {QStringLiteral("ansi"), QStringLiteral("iso")};
        for (quint16 code : drawnKeyCodes()) {
            const Mapping& mapping = byCode.value(code);
            if (!mapping.normal.isEmpty())
                layout.keys.append(mapping);
        }
        checkRow(layout, row);
        return layout;
    }

private:
    // What one key types on levels 1 to 4; none when level 1 types nothing.
    std::optional<Mapping> readKey(xkb_keymap* keymap, xkb_keycode_t keycode, quint16 code, bool greek,
                                   const char* layoutId, const QByteArray& keyName)
    {
        std::optional<QString> levels[4];
        bool hasShiftLevel = false;
        const xkb_level_index_t count = qMin<xkb_level_index_t>(4, xkb_keymap_num_levels_for_key(keymap, keycode, 0));
        for (xkb_level_index_t level = 0; level < count; ++level) {
            const xkb_keysym_t* syms = nullptr;
            const int symCount = xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, level, &syms);
            if (symCount == 0)
                continue;
            if (level == 1)
                hasShiftLevel = true;
            if (symCount == 1)
                levels[level] = character(syms[0], greek);
            if (!levels[level] && verbose_) {
                QStringList symNames;
                for (int i = 0; i < symCount; ++i)
                    symNames << keysymName(syms[i]);
                std::fprintf(stderr, "%s: <%s> level %u (%s) left out\n", layoutId, keyName.constData(), level + 1,
                             qPrintable(symNames.join(QLatin1Char(' '))));
            }
        }
        if (!levels[0])
            return std::nullopt;

        Mapping mapping;
        mapping.keyCode = code;
        mapping.normal = *levels[0];
        // Absent means normal upper-cased to every reader, so it is written
        // only where the key says something else (İ on the Turkish i). A
        // Shift level left out (a dead ring above) is written empty: the key
        // types nothing with Shift rather than a capital it does not have.
        if (levels[1] && *levels[1] != mapping.normal.toUpper())
            mapping.shifted = levels[1];
        else if (!levels[1] && hasShiftLevel)
            mapping.shifted = QString();
        mapping.option = levels[2];
        mapping.optionShift = levels[3];
        return mapping;
    }

    static std::optional<QString> character(xkb_keysym_t keysym, bool greek)
    {
        if (std::optional<QString> dead = deadKeyCharacter(keysym, greek))
            return dead;
        const char32_t scalar = xkb_keysym_to_utf32(keysym);
        if (scalar == 0)
            return std::nullopt;  // no character: VoidSymbol, level switches, other dead keys
        return QString::fromUcs4(&scalar, 1).normalized(QString::NormalizationForm_C);
    }

    static QString sourceName(const LayoutRow& row)
    {
        const QString layout = QString::fromLatin1(row.xkbLayout);
        return *row.xkbVariant ? layout + QStringLiteral("(%1)").arg(QString::fromLatin1(row.xkbVariant)) : layout;
    }

    // Every letter position must type something, or the course cannot use
    // the layout.
    static void checkRow(const LogicalKeyboardLayout& layout, const LayoutRow& row)
    {
        QSet<quint16> typed;
        for (const Mapping& mapping : layout.keys)
            typed.insert(mapping.keyCode);
        for (const QList<KeyDefinition>& keyRow : isoKeyRows().rows) {
            for (const KeyDefinition& key : keyRow) {
                if (key.id.size() == 1 && key.id[0].isLetter() && !typed.contains(key.keyCode))
                    throw std::runtime_error(
                        qPrintable(QStringLiteral("%1: the %2 position types nothing").arg(row.id, key.id)));
            }
        }
        if (LogicalKeyboardLayout::decode(layout.encode()) != layout)
            throw std::runtime_error(qPrintable(QStringLiteral("%1: does not read back as written").arg(row.id)));
    }

    Context context_;
    bool verbose_;
};

int usage()
{
    std::fprintf(stderr, "usage: tavlo-layoutgen --out DIR [--xkb-root DIR] [--verbose]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QString out;
    QString xkbRoot = QStringLiteral("/usr/share/X11/xkb");
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--out" && i + 1 < argc)
            out = QFile::decodeName(argv[++i]);
        else if (arg == "--xkb-root" && i + 1 < argc)
            xkbRoot = QFile::decodeName(argv[++i]);
        else if (arg == "--verbose")
            verbose = true;
        else
            return usage();
    }
    if (out.isEmpty())
        return usage();

    // Everything is made before anything is written, so a failure leaves the
    // folder as it was.
    QList<LogicalKeyboardLayout> layouts;
    try {
        Generator generator(xkbRoot, verbose);
        for (const LayoutRow& row : kLayouts)
            layouts.append(generator.make(row));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tavlo-layoutgen: %s\n", error.what());
        return 1;
    }

    for (const LogicalKeyboardLayout& layout : layouts) {
        QString error;
        if (!Files::writeAtomically(QDir(out).filePath(layout.id + QStringLiteral(".json")), layout.encode(), &error)) {
            std::fprintf(stderr, "tavlo-layoutgen: %s\n", qPrintable(error));
            return 1;
        }
    }
    std::printf("wrote %lld layouts to %s\n", static_cast<long long>(layouts.size()), qPrintable(out));
    return 0;
}
