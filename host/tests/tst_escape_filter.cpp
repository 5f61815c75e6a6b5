/*
 * Checks an application-wide key filter that turns an Escape press into a property pulse on a
 * target object. Each test sets the target's "escapePulse" property to 0, installs the filter on
 * qApp, sends key events and then removes the filter. One data-driven test sends events straight
 * to a counting receiver. A second test types on a shown window. A third builds the filter with no
 * target. The tests check the property, whether the events got past the filter, and whether the
 * ShortcutOverride event was accepted.
 */
#include "controller/escape_event_filter.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QtTest>

namespace {
// Counts the key events that reach it past the application's filters.
class KeyReceiver : public QObject {
  public:
    // Counts ShortcutOverride and KeyPress events only, so a count above zero means the filter let
    // them through.
    int keyEvents = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride)
            ++keyEvents;
        return QObject::event(e);
    }
};

bool send(QObject* receiver, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
          bool autoRepeat = false) {
    // A newly built QEvent starts out accepted, so it is ignored first; otherwise the returned
    // flag would always be true.
    QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
    event.ignore();
    QCoreApplication::sendEvent(receiver, &event);
    // The result is true only if the filter or the receiver accepted the event.
    return event.isAccepted();
}
} // namespace

class EscapeFilter : public QObject {
    Q_OBJECT

  private slots:
    void onePressRaisesThePulseTwice_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<int>("pulse");
        // The pulse column is the property value expected after one ShortcutOverride and one
        // KeyPress; 0 means the filter leaves both events alone.
        QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false << 2;
        QTest::newRow("shift escape") << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << false << 2;
        // An auto-repeated Escape, as from a held key, is expected to raise no pulse.
        QTest::newRow("held down") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true << 0;
        QTest::newRow("other key") << int(Qt::Key_A) << int(Qt::NoModifier) << false << 0;
    }

    void onePressRaisesThePulseTwice() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(int, pulse);
        QObject window;
        window.setProperty("escapePulse", 0);
        EscapeEventFilter filter(&window);
        // Installed on the application, the filter sees events sent to the receiver before the
        // receiver does.
        qApp->installEventFilter(&filter);
        KeyReceiver receiver;
        const auto mods = Qt::KeyboardModifiers(modifiers);
        const bool overrideAccepted = send(&receiver, QEvent::ShortcutOverride, key, mods, autoRepeat);
        send(&receiver, QEvent::KeyPress, key, mods, autoRepeat);
        QCOMPARE(window.property("escapePulse").toInt(), pulse);
        // When the filter pulses, neither event reaches the receiver; when it does not, both
        // arrive.
        QCOMPARE(receiver.keyEvents, pulse == 0 ? 2 : 0);
        QCOMPARE(overrideAccepted, pulse != 0);
        qApp->removeEventFilter(&filter);
    }

    void realKeyPressOnAWindow() {
        QWindow window;
        window.setProperty("escapePulse", 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        EscapeEventFilter filter(&window);
        qApp->installEventFilter(&filter);
        QTest::keyPress(&window, Qt::Key_Escape);
        // The release is sent too, yet the pulse stays at 2, so only the press side counts.
        QTest::keyRelease(&window, Qt::Key_Escape);
        QCOMPARE(window.property("escapePulse").toInt(), 2);
        qApp->removeEventFilter(&filter);
    }

    void withoutATargetEverythingPasses() {
        // With a null target the Escape press must reach the receiver untouched.
        EscapeEventFilter filter(nullptr);
        qApp->installEventFilter(&filter);
        KeyReceiver receiver;
        send(&receiver, QEvent::KeyPress, Qt::Key_Escape);
        QCOMPARE(receiver.keyEvents, 1);
        qApp->removeEventFilter(&filter);
    }
};

QTEST_MAIN(EscapeFilter)
#include "tst_escape_filter.moc"
