#pragma once

#include "platform/Setting.h"
#include "platform/UserDefaults.h"

#include <QVariant>

namespace tavlo::test {

// Stores `value` as it stands under the setting's key for the active
// profile, past its declaration: what a file edited by hand, damaged or
// written by another version holds.
template <typename Declared>
void storeRaw(const Declared& setting, const QVariant& value, UserDefaults& store)
{
    store.set(Setting::storedKey(setting.key, store), value);
}

}  // namespace tavlo::test
