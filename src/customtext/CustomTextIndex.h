#pragma once

#include <QString>
#include <optional>

namespace tavlo {

// The part of the custom-text library the settings restore needs: whether a
// selected text is still there for the active profile, and how long it is.
class CustomTextIndex {
public:
    virtual ~CustomTextIndex() = default;
    // Loads the library index on the first call; later calls do nothing.
    virtual void loadIfNeeded() = 0;
    // Word count of the entry with this identifier that is not deleted and
    // belongs to the active profile; none when there is no such entry.
    virtual std::optional<qint64> entryWordCount(const QString& id) const = 0;
};

// A library that holds no texts.
class EmptyCustomTextIndex : public CustomTextIndex {
public:
    void loadIfNeeded() override {}
    std::optional<qint64> entryWordCount(const QString&) const override { return std::nullopt; }
};

}  // namespace tavlo
