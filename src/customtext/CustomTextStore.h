#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

namespace tavlo {

// The process-wide library of the user's own texts. So far only the names
// the history needs: the library index "CustomTexts/index.json" in the
// application-support folder is read once, in the background, and each
// entry's name is kept by identifier. Lives on the GUI thread.
class CustomTextStore : public QObject {
    Q_OBJECT
public:
    // Created on first use, never destroyed.
    static CustomTextStore& shared();

    // Starts the one read of the index; does nothing once it has started.
    // Failures leave the library empty and are only logged.
    void loadInBackground();

    // The name of the entry with this identifier, of any profile and deleted
    // ones included; none when there is no such entry, and while the first
    // load has not delivered.
    std::optional<QString> textName(const QString& id) const;

private:
    CustomTextStore();

    bool loadStarted_ = false;
    QHash<QString, QString> names_;
};

}  // namespace tavlo
