#pragma once

#include "keyboard/PhysicalLayout.h"
#include "settings/SpeedUnit.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

// The starting language, layout, keyboard shape and speed unit guessed from
// the machine and the user's locale.
struct FirstLaunchDefaults {
    QString language;  // a supported typing-language code, or "en"
    QString layoutId;  // logical layout identifier
    PhysicalLayout physicalLayout = PhysicalLayout::ansi;
    SpeedUnit speedUnit = SpeedUnit::wpm;

    friend bool operator==(const FirstLaunchDefaults&, const FirstLaunchDefaults&) = default;
};

// What the machine and the stored settings tell about a first launch,
// gathered once so the settings model and the first-launch tour start from
// the same facts; tests build it by hand.
struct FirstLaunchInputs {
    QStringList preferredLanguages;
    std::optional<QString> regionCode;
    std::optional<PhysicalLayout> detectedPhysicalLayout;
    std::optional<QString> inputSourceLanguage;
    std::optional<QString> inputSourceLayoutId;
    // The stored "iCloudSyncEnabled" (false when absent).
    bool iCloudSyncEnabled = false;
};

// The typing-language codes in their case order.
QStringList supportedLanguageCodes();
// resolveFirstLaunchDefaults over `inputs` and supportedLanguageCodes().
FirstLaunchDefaults resolveFirstLaunchDefaults(const FirstLaunchInputs& inputs);

// Pure: reads and writes no stored state; any thread.
//  preferredLanguages: the user's language tags, most preferred first ("uk-UA")
//  regionCode: the region of the current locale ("DE"), or none
//  supportedLanguageCodes: the typing-language codes in their case order
//  detectedPhysicalLayout: the hardware keyboard's shape, or none
//  inputSourceLanguage / inputSourceLayoutId: what the current input source
//    maps to, or none
FirstLaunchDefaults resolveFirstLaunchDefaults(const QStringList& preferredLanguages,
                                               const std::optional<QString>& regionCode,
                                               const QStringList& supportedLanguageCodes,
                                               std::optional<PhysicalLayout> detectedPhysicalLayout,
                                               const std::optional<QString>& inputSourceLanguage,
                                               const std::optional<QString>& inputSourceLayoutId);

}  // namespace tavlo
