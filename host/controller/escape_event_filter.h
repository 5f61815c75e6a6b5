#pragma once

#include <QObject>
#include <QPointer>

// Installed on the application: every Escape press (not auto-repeated) raises the target's
// "escapePulse" property and is consumed, so no popup or shortcut sees it. Qt delivers a press as a
// shortcut override and then a key press, so one press raises the pulse twice.
class EscapeEventFilter : public QObject {
  public:
    explicit EscapeEventFilter(QObject* target) : target_(target) {}

    // The interface tests point the filter at the window they create.
    void setTarget(QObject* target) { target_ = target; }

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QObject> target_;
};
