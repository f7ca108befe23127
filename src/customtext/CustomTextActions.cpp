/*
 * Passes requests from the library to functions installed from elsewhere, which one process-wide
 * set holds for all callers. Installing a hook replaces the one before it, and installing an empty
 * function removes it.
 */
#include "customtext/CustomTextActions.h"

namespace tavlo {
namespace {

struct Hooks {
    CustomTextActions::SelectTextHook selectText;
    CustomTextActions::TextDeletedHook textDeleted;
    CustomTextActions::UntypeableSummaryHook untypeableSummary;
};

// A function-local static is built on the first call, so hooks can be installed even while other
// statics are still being initialized.
Hooks& hooks()
{
    static Hooks installed;
    return installed;
}

}  // namespace

void CustomTextActions::setSelectText(SelectTextHook hook)
{
    hooks().selectText = std::move(hook);
}

void CustomTextActions::setTextDeleted(TextDeletedHook hook)
{
    hooks().textDeleted = std::move(hook);
}

void CustomTextActions::setUntypeableSummary(UntypeableSummaryHook hook)
{
    hooks().untypeableSummary = std::move(hook);
}

void CustomTextActions::selectText(const QString& textId)
{
    if (hooks().selectText)
        hooks().selectText(textId);
}

void CustomTextActions::textDeleted(const QString& textId)
{
    if (hooks().textDeleted)
        hooks().textDeleted(textId);
}

void CustomTextActions::untypeableSummary(const QString& textId, SummaryCompletion completion)
{
    // Calling an empty std::function throws, hence the tests of both the hook and the completion.
    if (hooks().untypeableSummary)
        hooks().untypeableSummary(textId, std::move(completion));
    else if (completion)
        completion(std::nullopt);
}

}  // namespace tavlo
