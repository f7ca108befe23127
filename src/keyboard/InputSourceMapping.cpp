/*
 * Proposes a typing language and a logical layout for a keyboard input source by exact lookup in
 * two constant tables. Each table is written as compact rows and expanded by buildTable() into a
 * hash on first use. Detection asks an InputSource for the current XKB keyboard, joins layout and
 * variant into one identifier with xkbInputSourceId() and hands that to inputSourceLayout(). A
 * missing keyboard and an unlisted identifier both end in nullopt, so callers cannot tell them
 * apart.
 */
#include "keyboard/InputSourceMapping.h"

#include "platform/InputSource.h"

#include <QStringList>

namespace tavlo {
namespace {

// One layout with the sources that map to it. Several rows may share a language, and the layout
// identifier tells them apart.
struct Row {
    const char* language;
    const char* layoutId;
    const char* sources;  // space-separated
};

QHash<QString, InputSourceLayout> buildTable(std::initializer_list<Row> rows, const char* prefix)
{
    QHash<QString, InputSourceLayout> table;
    for (const Row& row : rows) {
        const InputSourceLayout value{QString::fromLatin1(row.language), QString::fromLatin1(row.layoutId)};
        // Sources must be parted by exactly one space: split() keeps empty parts, so a doubled
        // space would add the bare prefix as a key. A source repeated in a later row silently
        // replaces the earlier entry.
        for (const QString& source : QString::fromLatin1(row.sources).split(QLatin1Char(' ')))
            table.insert(QString::fromLatin1(prefix) + source, value);
    }
    return table;
}

}  // namespace

// The rows leave out the common prefix, but lookups need the full identifier: "US" alone finds
// nothing here.
const QHash<QString, InputSourceLayout>& macInputSourceTable()
{
    // Initialised once even when threads race to it and constant afterwards, so the returned
    // reference can be read without a lock.
    static const QHash<QString, InputSourceLayout> table = buildTable(
        {
            {"en", "qwerty_en", "US ABC USExtended Australian"},
            {"en", "qwerty_uk_en", "British British-PC Irish IrishExtended"},
            {"en", "qwerty_intl_en", "ABC-India USInternational-PC"},
            {"en", "dvorak_en", "Dvorak DVORAK-QWERTYCMD Dvorak-Left Dvorak-Right"},
            {"en", "colemak_en", "Colemak"},
            {"de", "qwertz_de", "German German-DIN-2137"},
            {"de", "qwertz_at_de", "Austrian"},
            {"de", "qwertz_ch_de", "SwissGerman"},
            {"fr", "azerty_fr", "French French-numerical"},
            {"fr", "azerty_pc_fr", "French-PC"},
            {"fr", "azerty_be_fr", "Belgian"},
            {"fr", "qwerty_ca_fr", "Canadian-CSA CanadianFrench CanadianFrench-CSA"},
            {"fr", "qwertz_ch_fr", "SwissFrench"},
            {"it", "italiano_it", "Italian Italian-Pro"},
            {"es", "qwerty_es", "Spanish"},
            {"es", "qwerty_iso_es", "Spanish-ISO"},
            {"es", "qwerty_latam_es", "LatinAmerican"},
            {"pt", "brazilian_pt", "Brazilian"},
            {"pt", "brazilian_abnt2_pt", "Brazilian-ABNT2"},
            {"pt", "brazilian_pro_pt", "Brazilian-Pro"},
            {"pt", "portuguese_pt", "Portuguese"},
            {"nl", "qwerty_nl", "Dutch"},
            {"sv", "qwerty_sv", "Swedish Swedish-Pro"},
            {"no", "qwerty_no", "Norwegian NorwegianSami-PC"},
            {"no", "qwerty_ext_no", "NorwegianExtended"},
            {"da", "qwerty_da", "Danish"},
            {"fi", "qwerty_fi", "Finnish FinnishSami-PC"},
            {"fi", "qwerty_ext_fi", "FinnishExtended"},
            {"gr", "greek_gr", "Greek GreekPolytonic"},
            {"tr", "turkish_f_tr", "Turkish"},
            {"tr", "turkish_q_tr", "Turkish-QWERTY Turkish-QWERTY-PC"},
            {"pl", "polish_214_pl", "Polish"},
            {"pl", "polish_prog_pl", "PolishPro"},
            {"cs", "qwertz_cs", "Czech"},
            {"cs", "qwerty_cs", "Czech-QWERTY"},
            {"sk", "qwertz_sk", "Slovak"},
            {"sk", "qwerty_sk", "Slovak-QWERTY"},
            {"hu", "qwertz_hu", "Hungarian Hungarian-QWERTY"},
            {"ro", "romanian_prog_ro", "Romanian"},
            {"ro", "romanian_std_ro", "Romanian-Standard"},
            {"bg", "bulgarian_bg", "Bulgarian"},
            {"bg", "phonetic_bg", "Bulgarian-Phonetic"},
            {"ua", "jcuken_mac_ua", "Ukrainian"},
            {"ua", "jcuken_win_ua", "Ukrainian-PC UkrainianWin"},
            {"ru", "jcuken_mac_ru", "Russian"},
            {"ru", "jcuken_win_ru", "RussianWin"},
            {"ru", "phonetic_ru", "Russian-Phonetic"},
        },
        "com.apple.keylayout.");
    return table;
}

// Keys here carry no prefix, and a bare layout may differ from its variants: fr gives azerty_pc_fr
// but fr(mac) gives azerty_fr, and ch is German while ch(fr) is French. A variant that is not
// listed does not fall back to its bare layout, so each one wanted needs its own key.
const QHash<QString, InputSourceLayout>& xkbInputSourceTable()
{
    static const QHash<QString, InputSourceLayout> table = buildTable(
        {
            {"en", "qwerty_en", "us us(mac)"},
            {"en", "qwerty_uk_en", "gb gb(mac) gb(extd) ie"},
            {"en", "qwerty_intl_en", "us(intl) us(alt-intl) us(altgr-intl)"},
            {"en", "dvorak_en", "us(dvorak) us(dvorak-intl) us(dvorak-l) us(dvorak-r)"},
            {"en", "colemak_en", "us(colemak)"},
            {"de", "qwertz_de", "de de(mac) de(nodeadkeys)"},
            {"de", "qwertz_at_de", "at at(mac)"},
            {"de", "qwertz_ch_de", "ch ch(de_mac)"},
            {"fr", "azerty_fr", "fr(mac)"},
            {"fr", "azerty_pc_fr", "fr fr(oss)"},
            {"fr", "azerty_be_fr", "be"},
            {"fr", "qwerty_ca_fr", "ca ca(fr) ca(multix)"},
            {"fr", "qwertz_ch_fr", "ch(fr) ch(fr_mac)"},
            {"it", "italiano_it", "it it(mac)"},
            {"es", "qwerty_es", "es(mac)"},
            {"es", "qwerty_iso_es", "es"},
            {"es", "qwerty_latam_es", "latam"},
            {"pt", "brazilian_abnt2_pt", "br br(abnt2)"},
            {"pt", "portuguese_pt", "pt pt(mac)"},
            {"nl", "qwerty_nl", "nl nl(mac)"},
            {"sv", "qwerty_sv", "se se(mac)"},
            {"no", "qwerty_no", "no no(mac)"},
            {"da", "qwerty_da", "dk dk(mac)"},
            {"fi", "qwerty_fi", "fi fi(mac)"},
            {"gr", "greek_gr", "gr"},
            {"tr", "turkish_q_tr", "tr"},
            {"tr", "turkish_f_tr", "tr(f)"},
            {"pl", "polish_prog_pl", "pl"},
            {"pl", "polish_214_pl", "pl(qwertz)"},
            {"cs", "qwertz_cs", "cz"},
            {"cs", "qwerty_cs", "cz(qwerty) cz(qwerty-mac)"},
            {"sk", "qwertz_sk", "sk"},
            {"sk", "qwerty_sk", "sk(qwerty)"},
            {"hu", "qwertz_hu", "hu hu(qwerty)"},
            {"ro", "romanian_prog_ro", "ro"},
            {"ro", "romanian_std_ro", "ro(std)"},
            {"bg", "bulgarian_bg", "bg bg(bds)"},
            {"bg", "phonetic_bg", "bg(phonetic)"},
            {"ua", "jcuken_win_ua", "ua ua(winkeys)"},
            {"ua", "jcuken_mac_ua", "ua(macOS)"},
            {"ru", "jcuken_win_ru", "ru ru(winkeys)"},
            {"ru", "jcuken_mac_ru", "ru(mac)"},
            {"ru", "phonetic_ru", "ru(phonetic) ru(phonetic_mac) ru(phonetic_winkeys)"},
        },
        "");
    return table;
}

QString xkbInputSourceId(const QString& layout, const QString& variant)
{
    // The result must match the spelling of the XKB table's keys: de with no variant stays de, and
    // de with mac becomes de(mac).
    return variant.isEmpty() ? layout : layout + QLatin1Char('(') + variant + QLatin1Char(')');
}

std::optional<InputSourceLayout> inputSourceLayout(const QString& inputSourceId)
{
    // The order does not affect the result, since the keys of the second table all begin with
    // com.apple.keylayout. and none of the first table's do.
    for (const auto* table : {&xkbInputSourceTable(), &macInputSourceTable()}) {
        if (const auto it = table->constFind(inputSourceId); it != table->constEnd())
            return it.value();
    }
    return std::nullopt;
}

std::optional<InputSourceLayout> detectSystemKeyboardLayout()
{
    // Only supplies the system source; the lookup itself is in the overload below.
    return detectSystemKeyboardLayout(InputSource::system());
}

std::optional<InputSourceLayout> detectSystemKeyboardLayout(const InputSource& source)
{
    const std::optional<XkbKeyboard> keyboard = source.current();
    if (!keyboard)
        return std::nullopt;
    // The identifier is in XKB form, so it is the XKB table that matches: layout br without a
    // variant gives pt and brazilian_abnt2_pt.
    return inputSourceLayout(xkbInputSourceId(keyboard->layout, keyboard->variant));
}

}  // namespace tavlo
