/*
 * Stands in for the real sound chooser so window tests can drive it and read back what was asked
 * of it. Four packs in three groups are built up front. Setters change the public fields and emit
 * the matching signal, while preview calls are just logged.
 */
#pragma once

#include "sound/SoundPackChooser.h"

#include <QStringList>

namespace tavlo::test {

// A sound chooser that records every call; `previewing` is set by hand.
class RecordingSoundChooser final : public SoundPackChooser {
public:
    RecordingSoundChooser()
    {
        // The packs must be filled before the groups below, which copy them out by index.
        packs_ = {pack("cream", "Soft Linear"), pack("penumbra", "Muted Tactile"), pack("spring", "Spring Click"),
                  pack("brown", "Brown Tactile")};
        groups_ = {{QStringLiteral("LINEAR"), {packs_[0]}},
                   {QStringLiteral("TACTILE"), {packs_[1], packs_[3]}},
                   {QStringLiteral("CLICKY"), {packs_[2]}}};
    }

    // Holds entries such as "select:cream" in call order. Volume changes and key sounds leave no
    // entry.
    QStringList calls;
    bool enabled = true;
    float vol = 0.3f;
    QString selected = QStringLiteral("cream");
    std::optional<QString> previewing;

    void playKeyDown(quint16) override {}
    void playKeyUp(quint16) override {}
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool on) override
    {
        // A bool goes in as a number, so switching on logs "setEnabled:1".
        calls << QStringLiteral("setEnabled:%1").arg(on);
        enabled = on;
        Q_EMIT isEnabledChanged();
    }
    float volume() const override { return vol; }
    void setVolume(float v) override
    {
        vol = v;
        Q_EMIT volumeChanged();
    }
    QString selectedPackId() const override { return selected; }
    const QList<SoundPackConfig>& availablePacks() const override { return packs_; }
    std::optional<QString> previewingPackId() const override { return previewing; }
    QList<SoundPackGroup> groupedPacks() const override { return groups_; }
    void selectPack(const QString& id) override
    {
        calls << QStringLiteral("select:") + id;
        selected = id;
        Q_EMIT selectedPackIdChanged();
    }
    // Logged only: `previewing` stays as the test set it and no signal goes out.
    void previewPack(const QString& id) override { calls << QStringLiteral("preview:") + id; }
    void stopPreview() override { calls << QStringLiteral("stop"); }

    // Leaves packs_ alone, so a test that needs both lists to agree sets both.
    void setGroups(QList<SoundPackGroup> groups)
    {
        groups_ = std::move(groups);
        Q_EMIT availablePacksChanged();
    }
    void setPacks(QList<SoundPackConfig> packs)
    {
        packs_ = std::move(packs);
        Q_EMIT availablePacksChanged();
    }

private:
    static SoundPackConfig pack(const char* id, const char* name)
    {
        SoundPackConfig config;
        config.id = QString::fromLatin1(id);
        config.name = QString::fromLatin1(name);
        return config;
    }

    QList<SoundPackConfig> packs_;
    QList<SoundPackGroup> groups_;
};

}  // namespace tavlo::test
