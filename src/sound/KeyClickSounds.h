#pragma once

#include <QObject>

namespace tavlo {

// What the key input asks of the key-click player: the click of a key going
// down and of one coming up, by platform key code. A QObject so that the key
// input can hold it weakly. GUI thread.
class KeyClickSounds : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void playKeyDown(quint16 keyCode) = 0;
    virtual void playKeyUp(quint16 keyCode) = 0;
};

}  // namespace tavlo
