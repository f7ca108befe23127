#pragma once

#include <QLoggingCategory>
#include <QString>

// Each type logs in a category of its own named "com.tavlo.<Type>":
//   TAVLO_LOGGING_CATEGORY(lcFoo, "com.tavlo.Foo")   (in one .cpp)
//   TAVLO_DECLARE_LOGGING_CATEGORY(lcFoo)             (in a header, if shared)
#define TAVLO_LOGGING_CATEGORY(name, text) Q_LOGGING_CATEGORY(name, text)
#define TAVLO_DECLARE_LOGGING_CATEGORY(name) Q_DECLARE_LOGGING_CATEGORY(name)

namespace tavlo {

// User data in a log line (paths, texts, error details): shown only when the
// environment has TAVLO_LOG_PRIVATE=1, "<private>" otherwise.
QString privatePayload(const QString& value);
bool privateLoggingEnabled();

// An identifier in a log line (a record name): the value when private logging
// is on, else "<hash:" + 8 hex digits + ">" from a salted SHA-256 whose salt is
// drawn once per process, so lines of one run can be matched without showing
// the value, and runs cannot be matched with one another.
QString hashedPayload(const QString& value);

}  // namespace tavlo
