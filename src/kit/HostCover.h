#pragma once

#include <QObject>

class QWidget;

namespace tavlo {

// Keeps an overlay the size of its parent: placed over the parent's whole
// rect now and after every resize of the parent. Owned by the overlay.
class HostCover final : public QObject {
public:
    explicit HostCover(QWidget* overlay);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QWidget* overlay_;
};

}  // namespace tavlo
