#pragma once

#include "platform/Jobs.h"
#include "settings/LocalizedText.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QTranslator;

namespace tavlo {

class UserDefaults;

// One offered interface language.
struct LanguageInfo {
    QString code;         // its string table's code
    QString displayName;  // the language's own name

    // The language's name in the interface language in force; a code outside
    // the offered five shows its own name.
    QString localizedName() const;

    friend bool operator==(const LanguageInfo& a, const LanguageInfo& b)
    {
        return a.code == b.code && a.displayName == b.displayName;
    }
};
size_t qHash(const LanguageInfo& info, size_t seed = 0);

// Holds the interface language: restores the saved choice when created,
// applies a new one, keeps the locale views format with and announces each
// change. Lives on the GUI thread.
class LocalizationManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QLocale currentLocale READ currentLocale NOTIFY currentLocaleChanged)
    Q_PROPERTY(int updateCounter READ updateCounter NOTIFY updateCounterChanged)
public:
    // Restores the saved language from `defaults` and starts loading the
    // string tables in the background. Neither counts nor announces.
    explicit LocalizationManager(UserDefaults& defaults, QObject* parent = nullptr);
    ~LocalizationManager() override;

    // The process's manager over the standard defaults, created on first use.
    static LocalizationManager& shared();

    // The offered languages in picker order, and their codes.
    static const QList<LanguageInfo>& availableLanguages();
    static const QSet<QString>& supportedCodes();

    // An offered code becomes the explicit choice; none or any other code
    // follows the system. Always counts and announces, also when the
    // language does not change.
    void setAppLanguage(const std::optional<QString>& code);
    // The explicit choice, or none when the interface follows the system.
    std::optional<QString> selectedAppLanguage() const;

    QLocale currentLocale() const { return currentLocale_; }
    int updateCounter() const { return updateCounter_; }

Q_SIGNALS:
    void currentLocaleChanged();
    void updateCounterChanged();
    // After every setAppLanguage; windows re-title themselves on it.
    void localizationDidChange();

private:
    std::optional<QString> storedSelection() const;
    void restoreSavedLanguage();
    void applyAppLanguage(const QString& code);
    void applySystemLanguage();
    QStringList savedSystemLanguages();
    void installQtTranslator();
    void prewarmTables();

    UserDefaults& defaults_;
    QLocale currentLocale_;
    int updateCounter_ = 0;
    bool explicitInForce_ = false;
    std::optional<QStringList> systemLanguages_;
    QTranslator* qtTranslator_ = nullptr;
    Jobs jobs_;
};

}  // namespace tavlo
