#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavlo {

// How the library window and the Library menu reach the main window's
// practice text. The session coordinator installs the hooks when it is set
// up; a hook not installed does nothing (a summary then completes with
// nothing). GUI thread.
class CustomTextActions {
public:
    // Words the default layout of a text's language can't type.
    struct UntypeableSummary {
        qint64 count = 0;
        QString layoutName;
        QStringList examples;  // at most 3
    };
    using SummaryCompletion = std::function<void(std::optional<UntypeableSummary>)>;

    using SelectTextHook = std::function<void(const QString& textId)>;
    using TextDeletedHook = std::function<void(const QString& textId)>;
    using UntypeableSummaryHook = std::function<void(const QString& textId, SummaryCompletion completion)>;

    static void setSelectText(SelectTextHook hook);
    static void setTextDeleted(TextDeletedHook hook);
    static void setUntypeableSummary(UntypeableSummaryHook hook);

    // Makes the text the practice text of the main window.
    static void selectText(const QString& textId);
    // A text was deleted from the library.
    static void textDeleted(const QString& textId);
    // Reports later, on the GUI thread; with nothing when no hook is set.
    static void untypeableSummary(const QString& textId, SummaryCompletion completion);
};

}  // namespace tavlo
