#include "keyboard/KeyboardLayoutProvider.h"

namespace tavlo {

QString KeyboardLayoutProvider::defaultLayoutId(const QString& languageCode)
{
    static const struct {
        const char* language;
        const char* layout;
    } kDefaults[] = {
        {"en", "qwerty_en"},        {"es", "qwerty_iso_es"},   {"pt", "brazilian_pro_pt"},
        {"fr", "azerty_fr"},        {"de", "qwertz_de"},       {"nl", "qwerty_nl"},
        {"sv", "qwerty_sv"},        {"no", "qwerty_no"},       {"da", "qwerty_da"},
        {"fi", "qwerty_fi"},        {"it", "italiano_it"},     {"gr", "greek_gr"},
        {"tr", "turkish_q_tr"},     {"cs", "qwertz_cs"},       {"sk", "qwertz_sk"},
        {"hu", "qwertz_hu"},        {"ro", "romanian_prog_ro"}, {"bg", "bulgarian_bg"},
        {"pl", "polish_prog_pl"},   {"ua", "jcuken_win_ua"},   {"ru", "jcuken_mac_ru"},
    };
    for (const auto& entry : kDefaults) {
        if (languageCode == QLatin1String(entry.language))
            return QString::fromLatin1(entry.layout);
    }
    return QStringLiteral("qwerty_en");
}

}  // namespace tavlo
