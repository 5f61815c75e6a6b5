/*
 * Turns each non-repeated Escape press into a step up of the target's escapePulse counter and
 * swallows the event.
 */
#include "controller/escape_event_filter.h"

#include <QKeyEvent>
#include <QVariant>

bool EscapeEventFilter::eventFilter(QObject* watched, QEvent* event) {
    // Once the target is gone, the QPointer is null and every event passes through unchanged.
    if (event == nullptr || target_.isNull())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && key->key() == Qt::Key_Escape) {
            // A missing property reads as 0, so the first press sets the pulse to 1.
            const int pulse = target_->property("escapePulse").toInt();
            target_->setProperty("escapePulse", pulse + 1);
            key->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
