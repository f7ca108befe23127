#pragma once

#include <QString>

namespace tavlo {

// One person's profile. The record itself (fields, JSON, row) is filled in
// around this; the database migrations need the default name already.
struct Profile {
    // The localized name of the profile "default", in the interface language
    // in force at the moment of the call.
    static QString defaultDisplayName();
};

}  // namespace tavlo
