#pragma once

#include "sound/KeyClickSounds.h"
#include "sound/SoundPackConfig.h"
#include "sound/SoundPacks.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

// What the sound dropdown reads and calls on the key-click player: the
// on/off switch, the volume, the packs and the chosen one, the preview.
// Abstract so that tests can record the calls. GUI thread.
class SoundPackChooser : public KeyClickSounds {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(float volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(QString selectedPackId READ selectedPackId NOTIFY selectedPackIdChanged)
public:
    using KeyClickSounds::KeyClickSounds;

    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;
    virtual QString selectedPackId() const = 0;
    virtual const QList<SoundPackConfig>& availablePacks() const = 0;
    virtual std::optional<QString> previewingPackId() const = 0;
    virtual QList<SoundPackGroup> groupedPacks() const = 0;
    virtual void selectPack(const QString& id) = 0;
    virtual void previewPack(const QString& id) = 0;
    virtual void stopPreview() = 0;

Q_SIGNALS:
    void isEnabledChanged();
    void volumeChanged();
    void selectedPackIdChanged();
    void availablePacksChanged();
    void previewingPackIdChanged();
};

}  // namespace tavlo
